# Thin wrapper: every target installs what it needs first (scripts/setup is idempotent).
PRESET ?= $(if $(CI),ci,dev)
JOBS ?= $(shell nproc)

.PHONY: setup build run test test-unit test-sanitize test-windows test-ui test-e2e bench bench-short ui-build format format-check clean

setup:
	bash scripts/setup

build: setup
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	bash scripts/run-app

test: build format-check test-unit test-sanitize test-ui test-windows test-e2e bench-short

test-unit:
	ctest --preset $(PRESET) -j $(JOBS)

test-sanitize: setup
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

test-ui: setup
	cd ui && npm run typecheck && npm run lint && npm run format:check && npm test

ui-build: setup
	cd ui && npm run build

# The real application under Xvfb, driven through its DevTools port (the harness starts Xvfb).
test-e2e: build
	cd e2e && npm test

# The application against a bare web view, under Xvfb: one table of medians and ratios, also in
# build/bench/results.md (about ten minutes; BENCH_ARGS=--record keeps it in bench/last-results.md).
bench: build
	cd bench && npm test
	node bench/run.mjs $(BENCH_ARGS)

# A few runs of every benchmark, so they keep working; the figures are not judged.
bench-short: build
	cd bench && npm test
	node bench/run.mjs --short

# Core and the Windows platform layer, cross-built with mingw-w64 and run under Wine.
test-windows:
	bash scripts/test-windows

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf build build-sanitize build-win
