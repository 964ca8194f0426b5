#pragma once
// Images read and decoded on worker threads ahead of their use: while the title plays, the images
// of the scene loading in the background are decoded, so the frame that builds that scene only
// picks them up. Textures are made and uploaded on the main thread.
//
//   TexturePrefetch::Begin(files);            // when the background load starts
//   ... frames: TexturePrefetch::Ready(3) hands out up to three finished textures to upload ...
//   auto t = TexturePrefetch::Take(file);     // Texture::Load does this; waits if still decoding
//   TexturePrefetch::DropUnclaimed();         // once the scene is built
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;

namespace engine {

class Texture;

class TexturePrefetch {
public:
    // Starts decoding these files (those already asked for are not asked again). `urgent`: the next
    // frame waits for them all (the first scene's, while the window opens), so they decode side by
    // side on as many workers as there are cores to spare.
    static void Begin(const std::vector<std::filesystem::path>& files, bool urgent = false);
    // Every image file under `root` that no texture was loaded from yet, but for the images of
    // sheets decoded on demand (their index says "loadOnDemand": true).
    static std::vector<std::filesystem::path> ImagesNotLoadedUnder(const std::filesystem::path& root);
    // The images of the sprite sheets a scene file names ("sheet": "Art/..." anywhere in it, under
    // the content folder `root`), in the order it names them, but for sheets decoded on demand:
    // what loading the scene decodes.
    static std::vector<std::filesystem::path> ImagesNamedByScene(const std::filesystem::path& sceneFile,
                                                                 const std::filesystem::path& root);
    // For a texture decoded on demand: starts decoding `file` on a worker unless it is under way,
    // and hands over its pixels (32-bit ARGB, the caller's to free) once decoded, waiting for them
    // when `wait`. nullptr while decoding; nullptr with `failed` set when it cannot be decoded.
    // These decodes are not handed out by Ready(). `key` is KeyOf(file), worked out once by the
    // caller: the texture asks every frame it is shown while decoding, and must not touch the disk
    // or the heap for that.
    static SDL_Surface* DecodeOnDemand(const std::filesystem::path& file, const std::string& key, bool wait,
                                       bool& failed);
    // The name two paths of one file share (the file's canonical path where it exists).
    static std::string KeyOf(const std::filesystem::path& file);
    // The texture decoded from `file`, waiting for its decoding if it is under way; nullptr when it
    // was never asked for (or could not be decoded: the caller then loads it and reports why).
    static std::unique_ptr<Texture> Take(const std::filesystem::path& file);
    // Up to `most` textures decoded since the last call, made on this (the main) thread and still
    // owned by the prefetch until taken: a renderer uploads them a few a frame.
    static std::vector<const Texture*> Ready(std::size_t most);
    // Files asked for, and of those decoded so far.
    static std::size_t requested();
    static std::size_t decoded();
    // Stops the decoding still to do and frees what nobody took; with `keepOnDemand`, decodes that
    // textures asked for on demand go on and wait for them.
    static void DropUnclaimed(bool keepOnDemand = false);
    // Remembers that `texture` was loaded from `file`, so that a prefetch skips the file while
    // the texture lives.
    static void NoteLoaded(const Texture& texture, const std::filesystem::path& file);
};

}  // namespace engine
