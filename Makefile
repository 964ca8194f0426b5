# The two ways in: `make play` builds and starts the game, `make test` builds and runs every test.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Seconds of `make fuzz`.
FUZZ_SECONDS ?= 600

.PHONY: play serve test setup release debug bench fuzz soak clean web play-web test-web bench-web

# The game with its own web server on a free port of this machine, stopped when the game exits.
# Builds those two programs, the content they load and the tools the README tells players about
# (the save tool and the balancing simulator): no tests or benchmarks.
play: setup
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target flapstrike flapstrike-server flapstrike-save flapstrike-sim
	bash scripts/play build/release $(ARGS)

# The web server alone, in the foreground (Ctrl+C stops it), with the game's program it checks
# posted rounds with. SERVER_ARGS, e.g. --port 9000 --data-dir DIR.
# TLS=1 serves HTTPS with a self-signed pair for this machine, made in build/serve-tls when missing.
serve: setup
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target flapstrike-server flapstrike
	./build/release/flapstrike-server $(if $(TLS),--tls-self-signed build/serve-tls) $(SERVER_ARGS)

test: setup debug
	ctest --preset debug -j $(JOBS)

setup:
	bash scripts/setup

release:
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

debug:
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)

# Window figures need a display: without one, each program runs on a virtual screen with room for
# two 1920x1080 windows side by side (the game's and the bare program's it is measured against).
# -noreset keeps that screen up when a program's last window closes, as a desktop stays up: a
# restart would be charged to the next program's first connection.
bench: setup release
	@for b in build/release/bench/*/*bench*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$b"; \
	  if [ -z "$$DISPLAY" ] && command -v xvfb-run >/dev/null; then xvfb-run -a -s "-screen 0 3840x1080x24 -noreset" $$b || exit 1; \
	  else $$b || exit 1; fi; done

# The save-file reader's fuzzer for FUZZ_SECONDS (`make test` gives it 5 s), growing the corpus in
# build/debug/tests/nrbf/fuzz; what it finds is kept in the artifacts folder next to it.
fuzz: setup
	cmake --preset debug
	FUZZ_SECONDS=$(FUZZ_SECONDS) cmake --build --preset debug -j $(JOBS) --target flapstrike_nrbf_fuzz_long

# 1000 bot rounds in the sanitised build: no sanitizer report, no crash, the save intact, no memory growth.
soak: setup debug
	bash scripts/soak build/debug 1000

# The game for the browser into build/web (index.html, the program's .js and .wasm, the content in
# one .data file): Debian's compiler for WebAssembly, the libraries built from Debian's sources by
# scripts/web-deps (fetched and built once, kept in the user's cache folder), and the content, server
# and save tool of a desktop build (WEB_NATIVE: release, or debug to reuse what `make test` built).
WEB_NATIVE ?= release
web: setup
	bash scripts/setup web
	cmake --preset $(WEB_NATIVE)
	cmake --build --preset $(WEB_NATIVE) -j $(JOBS) --target flapstrike flapstrike-server flapstrike-save
	JOBS=$(JOBS) bash scripts/web build/web-build build/$(WEB_NATIVE)/assets build/web

# The browser game served by the game's own server; prints the address to open. WEB_ARGS, e.g.
# --bind 0.0.0.0 to let phones on the same network in.
play-web: web
	bash scripts/play-web build/$(WEB_NATIVE) build/web $(WEB_ARGS)

# The browser game in headless Chromium against the game's server: the title, a round by touch, a
# reload that keeps the save, a console without errors.
test-web: web
	bash scripts/test-web build/$(WEB_NATIVE) build/web build/web-build

# The browser build's logic per frame and heap after five minutes of play, against the desktop's.
bench-web: web
	bash scripts/bench-web build/$(WEB_NATIVE) build/web-build

clean:
	rm -rf build
