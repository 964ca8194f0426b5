// Reads the scene dump of a scripted headless run and says whether the round came out as it must:
//
//   round_dump_check archers-shooting DUMP   archers stand risen with their bows ready, and arrows
//                                            are in flight or stuck in the scene
//   round_dump_check killed-by-arrow DUMP    an arrow is stuck in the bird and the round-end screen
//                                            is up
//
// Prints what it found; exits 0 when the dump passes.
#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <string>

using nlohmann::json;

namespace {

struct Findings {
    int archers = 0;
    int risenReady = 0;
    int loosedArrows = 0;  // active arrows off the bows: flying, stuck in the ground or in the bird
    int arrowsInBird = 0;
    bool roundEndShown = false;
};

const json* ComponentOf(const json& object, const char* kind) {
    for (const json& c : object["components"]) {
        if (c.value("kind", "") == kind) return &c;
    }
    return nullptr;
}

bool IsArrow(const json& o) { return o.value("tag", "") == "Arrow" && o.value("activeInHierarchy", false); }

void Walk(const json& o, bool isRoot, Findings& f) {
    const std::string tag = o.value("tag", "");
    if (tag == "Enemy") {
        ++f.archers;
        const json* archer = ComponentOf(o, "EnemyController2_");
        if (archer && archer->value("risen", false) && archer->value("isBowReady", false)) ++f.risenReady;
    }
    if (isRoot && IsArrow(o)) ++f.loosedArrows;
    if (tag == "Player") {
        for (const json& child : o["children"]) f.arrowsInBird += IsArrow(child) ? 1 : 0;
    }
    if (o.value("name", "") == "GameOverUI") {
        const json* canvas = ComponentOf(o, "Canvas");
        f.roundEndShown = canvas && canvas->value("enabled", false);
    }
    for (const json& child : o["children"]) Walk(child, false, f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: round_dump_check archers-shooting|killed-by-arrow DUMP\n";
        return 2;
    }
    const std::string mode = argv[1];
    std::ifstream in(argv[2]);
    if (!in) {
        std::cerr << "cannot read " << argv[2] << "\n";
        return 2;
    }
    json dump;
    try {
        in >> dump;
    } catch (const json::exception& e) {
        std::cerr << argv[2] << " is not a scene dump: " << e.what() << "\n";
        return 2;
    }
    Findings f;
    for (const json& root : dump["objects"]) Walk(root, true, f);
    // Arrows stuck in the bird are its children, not roots.
    f.loosedArrows += f.arrowsInBird;
    std::cout << f.archers << " archers, " << f.risenReady << " risen and ready; " << f.loosedArrows
              << " arrows off the bows, " << f.arrowsInBird << " in the bird; round-end screen "
              << (f.roundEndShown ? "up" : "down") << "\n";
    if (mode == "archers-shooting") return f.risenReady > 0 && f.loosedArrows > 0 ? 0 : 1;
    if (mode == "killed-by-arrow") return f.arrowsInBird > 0 && f.roundEndShown ? 0 : 1;
    std::cerr << "unknown check " << mode << "\n";
    return 2;
}
