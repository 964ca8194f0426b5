# The two ways in: `make play` builds and starts the game, `make test` builds and runs every test.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: play test setup release debug bench clean

# Only the program and the content it loads: no tests or benchmarks.
play: setup
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target flapstrike
	./build/release/flapstrike $(ARGS)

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

clean:
	rm -rf build
