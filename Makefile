# Thin wrapper around CMake. `make run` and `make test` install whatever is
# missing first, so they work on a fresh Debian 12 machine.

BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

ifeq ($(SANITIZE),1)
BUILD_DIR ?= build-sanitize
CMAKE_EXTRA += -DQUIVELLA_SANITIZE=ON
else
BUILD_DIR ?= build
endif

.PHONY: all deps configure build run test bench install package clean

all: build

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_EXTRA)

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

# The program opens its help document from the working directory, so it is
# started from the folder the build puts the document in.
run: build
	cd $(BUILD_DIR)/app && ./quivella

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --parallel $(JOBS)

bench: build
	cmake --build $(BUILD_DIR) --target bench

install: build
	cmake --install $(BUILD_DIR)

package: build
	cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf build build-sanitize
