# The two ways in: `make play` builds and starts the game, `make test` builds and runs every test.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: play serve test setup release debug bench soak clean

# The game with its own web server on a free port of this machine, stopped when the game exits.
play: setup release
	bash scripts/play build/release $(ARGS)

# The web server alone, in the foreground (Ctrl+C stops it). SERVER_ARGS, e.g. --port 9000 --data-dir DIR.
serve: setup release
	./build/release/flapstrike-server $(SERVER_ARGS)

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

bench: setup release
	@for b in build/release/bench/*/*bench*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$b"; $$b || exit 1; done

# 1000 bot rounds in the sanitised build: no sanitizer report, no crash, the save intact, no memory growth.
soak: setup debug
	bash scripts/soak build/debug 1000

clean:
	rm -rf build
