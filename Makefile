# Thin wrapper over the CMake presets for tools that build engines with make,
# such as distributed testing frameworks: "make EXE=<path>" builds the release
# configuration and copies the engine to <path>; plain "make" leaves it as
# ./brunvolt. CMake 3.25 or later and a C++20 compiler are needed.
#
# Only the engine is built, but configuring the release preset looks for
# GoogleTest, which the tests need. A machine without it (a testing worker
# often has little more than the compiler) still gets the engine: when the
# preset cannot be configured, it is configured again with the tests off, and
# build/release keeps them off until it is configured with -DBRUNVOLT_TESTS=ON.

EXE ?= brunvolt
BUILT := build/release/brunvolt

.PHONY: all engine clean

all: engine
	cp -f $(BUILT) "$(EXE)"

engine:
	cmake --preset release || { \
	  echo "Configuring again without the tests (GoogleTest missing?)"; \
	  cmake --preset release -DBRUNVOLT_TESTS=OFF; }
	cmake --build --preset release --target brunvolt

clean:
	rm -rf build/release
	rm -f "$(EXE)"
