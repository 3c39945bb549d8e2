# make run  — install what running needs and is missing, build the page when its sources changed,
# build the program alone (its own preset: no test programs), start Brindlecote.
# make test — the whole set-up, then every test (web checks, C++ format and lint, CTest,
# sanitizers, browser, window).
.PHONY: setup setup-run web build run test test-web test-format test-tidy test-cpp test-asan test-e2e test-mcp test-fuzz test-display clean

JOBS ?= $(shell nproc)

# What building and running needs, then what the tests add.
setup:
	tools/setup.sh

setup-run:
	tools/setup.sh --run

web: setup-run
	tools/page.sh

# The executable, its desktop module and the folder lister, in build-run/. Configured when new or
# when the presets changed; the build itself configures again when a CMakeLists.txt changed.
build: web
	[ build-run/build.ninja -nt CMakePresets.json ] || cmake --preset run
	cmake --build --preset run -j $(JOBS)

run: build
	./build-run/brindlecote

# The measuring tool's tests list folders with the back end's own lister, built first.
test-web: setup
	cd web && npm run typecheck && npm run lint && npm run format:check && npm run build
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS) --target brindlecote-tree
	cd web && BRINDLECOTE_TREE=$(CURDIR)/build-ci/brindlecote-tree npx vitest run

# Every C++ file of the repository as .clang-format lays it out (clang-format 14).
CXX_FILES = $(shell git ls-files '*.cpp' '*.hpp')
test-format: setup
	clang-format --dry-run --Werror $(CXX_FILES)

# The clang-tidy checks that .clang-tidy names, over the back end's sources with the compile
# commands of the ci build. clang-tidy 16: version 14 cannot read GCC 12's C++23 headers, and
# clang 16 needs to be told that GCC's headers may use concepts.
TIDY_FILES = $(shell git ls-files 'src/*.cpp')
test-tidy: test-cpp
	printf '%s\n' $(TIDY_FILES) | xargs -P $(JOBS) -n 4 clang-tidy-16 -p build-ci --quiet \
	  --warnings-as-errors='*,-clang-diagnostic-*' --extra-arg=-std=c++2b --extra-arg=-D__cpp_concepts=202002L \
	  --extra-arg=-Wno-macro-redefined --extra-arg=-Wno-builtin-macro-redefined

test-cpp: test-web
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS)
	ctest --preset ci -j $(JOBS) -LE display

test-asan: test-web
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS) -LE display

# The browser suite: Debian's Chromium against the page served by the test-only host.
test-e2e: test-web
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS) --target brindlecote-test-host
	cd web && BRINDLECOTE_TEST_HOST=$(CURDIR)/build-ci/tests/browser_host/brindlecote-test-host npx playwright test

# The official MCP client against the built executable, with a fake app in a second process.
test-mcp: test-cpp
	cd tests/mcp/interop && BRINDLECOTE_BIN=$(CURDIR)/build-ci/brindlecote \
	  BRINDLECOTE_FAKE_APP=$(CURDIR)/build-ci/tests/mcp/mcp_fake_app node --test

# The libFuzzer target over the company API and the presentation check, run briefly.
test-fuzz: setup
	JOBS=$(JOBS) tools/fuzz.sh

# The real window and the real executable under a virtual display, one at a time.
test-display: test-web
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS)
	xvfb-run -a -s "-screen 0 1400x900x24" ctest --preset ci -L display

test: test-format test-web test-cpp test-tidy test-asan test-e2e test-mcp test-fuzz test-display
	@echo "all tests passed"

clean:
	rm -rf build build-run build-ci build-asan build-fuzz web/dist
