# Thin wrapper around CMake. `make run` and `make test` install whatever they
# need that is missing first, so they work on a fresh Debian 12 machine.

# A clone whose path make, CMake or rcc cannot take ($(...), ;, a newline
# and the others scripts/check-path.sh names) is refused before any target
# runs or writes anything.
path_problem := $(shell ./scripts/check-path.sh)
ifneq ($(.SHELLSTATUS),0)
$(error this clone's path cannot be built in; see the message above)
endif

BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
# Warnings are errors in the developers' builds; WERROR=OFF to build with a
# compiler newer than the code.
WERROR ?= ON

ifeq ($(SANITIZE),1)
BUILD_DIR ?= build-sanitize
CMAKE_EXTRA += -DQUIVELLA_SANITIZE=ON
else
BUILD_DIR ?= build
endif

# A folder named on make's command line or in the environment is taken as
# it is written: make would otherwise run a $(...) in it.
literal = $(foreach v,$(1),$(eval override $(v) := $$(value $(v))))
$(call literal,BUILD_DIR PREFIX)

# Every path and value that goes into a recipe's command line is quoted with
# this, so that a clone in a folder with spaces or ' works:
# $(call q,it's) gives 'it'\''s'.
q = '$(subst ','\'',$(1))'

.PHONY: all deps configure build run test check test-debian13 bench fuzz check-format lint tidy install package clean
.PHONY: help-document windows test-windows bench-windows
.PHONY: web test-web web-here test-web-here bench-web bench-web-here

all: build

# What is missing of what the goals need: building and running for these
# goals alone, what the tests need as well for any other
# (scripts/install-deps.sh lists both).
BUILD_GOALS = all deps configure build run install package clean
deps:
	./scripts/install-deps.sh $(if $(filter-out $(BUILD_GOALS),$(or $(MAKECMDGOALS),all)),--test,--build)

configure: deps
	cmake -S . -B $(call q,$(BUILD_DIR)) -DCMAKE_BUILD_TYPE=$(call q,$(BUILD_TYPE)) \
		-DCMAKE_INSTALL_PREFIX=$(call q,$(PREFIX)) -DQUIVELLA_WERROR=$(call q,$(WERROR)) $(CMAKE_EXTRA)

build: configure
	cmake --build $(call q,$(BUILD_DIR)) --parallel $(call q,$(JOBS))

# The program opens its help document from the working directory, so it is
# started from the folder the build puts the document in.
run: build
	cd $(call q,$(BUILD_DIR)/src/app) && ./quivella

test: build
	cd $(call q,$(BUILD_DIR)) && ctest --output-on-failure --parallel $(call q,$(JOBS))

# The quick loop: every suite but those that make the Debian package, work
# in Debian roots or test the scripts that make them.
CHECK_EXCLUDE = package|root|scripts
check: build
	cd $(call q,$(BUILD_DIR)) && ctest --output-on-failure --parallel $(call q,$(JOBS)) -LE $(call q,$(CHECK_EXCLUDE))

# `make test` on a clean clone of HEAD inside a minimal Debian 13 root under
# the build folder (as root; the root is kept for the next run).
test-debian13: deps
	./scripts/test-in-debian.sh trixie $(call q,$(BUILD_DIR)/debian13)

bench: build
	cmake --build $(call q,$(BUILD_DIR)) --target bench

# Fuzzes number texts and result texts for FUZZ_SECONDS from a copy of the
# committed seed corpus, to which libFuzzer adds what it finds. An input
# that breaks a property is saved in $(BUILD_DIR)/fuzz-artifacts/.
FUZZ_SECONDS ?= 60
fuzz: configure
	cmake --build $(call q,$(BUILD_DIR)) --target quivella_fuzz
	rm -rf $(call q,$(BUILD_DIR)/fuzz-corpus)
	cp -r tests/unit/fuzz/corpus $(call q,$(BUILD_DIR)/fuzz-corpus)
	mkdir -p $(call q,$(BUILD_DIR)/fuzz-artifacts)
	$(call q,$(BUILD_DIR)/tests/unit/fuzz/number_text_fuzzer) -max_total_time=$(call q,$(FUZZ_SECONDS)) -timeout=10 \
		-dict=tests/unit/fuzz/numbers.dict -artifact_prefix=$(call q,$(BUILD_DIR)/fuzz-artifacts/) -print_final_stats=1 \
		$(call q,$(BUILD_DIR)/fuzz-corpus)

check-format: deps
	./scripts/check-format.sh

# shellcheck on every shell script, pyflakes on every Python file.
lint: deps
	./scripts/lint.sh

# Generated sources (moc, uic) must exist first, hence the full build.
RUN_CLANG_TIDY ?= run-clang-tidy
tidy: build
	$(RUN_CLANG_TIDY) -p $(call q,$(BUILD_DIR)) -quiet -j $(call q,$(JOBS)) $(call q,^$(CURDIR)/(src|tools|bench|tests)/)

install: build
	cmake --install $(call q,$(BUILD_DIR))

# A Debian package installs under /usr, whatever PREFIX `make install` uses,
# so it is made from a release build of its own, without tests, as
# packaging/linux/Debian.cmake says; cpack runs under Debian's usual umask,
# which the modes in the package's outer archive follow.
PACKAGE_DIR ?= build-package
$(call literal,PACKAGE_DIR)
package: deps
	cmake -S . -B $(call q,$(PACKAGE_DIR)) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
		-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON && \
	cmake --build $(call q,$(PACKAGE_DIR)) --parallel $(call q,$(JOBS)) && \
	cd $(call q,$(PACKAGE_DIR)) && umask 022 && cpack -G DEB

# 64-bit Windows, cross-built with MinGW-w64 against a static Qt that
# scripts/build-qt-windows.sh builds once into the user's cache. The tools that
# run during the build, and the help document, come from the native build.
# SIGN_PKCS12=cert.p12 SIGN_PASSWORD_FILE=file [SIGN_TIMESTAMP_URL=url]
# signs the program and the installers; without them nothing is signed.
WINDOWS_BUILD_DIR ?= build-windows
$(call literal,WINDOWS_BUILD_DIR)
# A file named relative to the folder make runs in, as an absolute path.
from_here = $(if $(1),$(if $(filter /%,$(1)),$(1),$(CURDIR)/$(1)))
# What the Windows and the browser builds take from a native build: the
# icon drawer, the help document and the stored layout, and the desktop
# program that their end-to-end tests compare against.
NATIVE_TOOLS = quivella-icontool quivella_help quivella quivella_layout
# The help document every download carries, the Windows and the browser
# ones alike: the render of the native build in $(BUILD_DIR), on this
# machine's Debian. Qt 6.4 and 6.8 lay text out differently, so the browser
# build, whose tools are Debian 13's, takes it from here too
# (docs/help-document.md).
HELP_PDF = $(call from_here,$(BUILD_DIR))/src/app/Quivella.pdf
help-document: configure
	cmake --build $(call q,$(BUILD_DIR)) --parallel $(call q,$(JOBS)) --target quivella_help

# A build folder configured with another cross Qt (its options changed, so
# the cache holds it under another name) is configured afresh: CMake keeps
# the first Qt it found.
windows: configure
	./scripts/install-deps.sh --windows
	cmake --build $(call q,$(BUILD_DIR)) --parallel $(call q,$(JOBS)) --target $(NATIVE_TOOLS)
	qt="$$(JOBS=$(call q,$(JOBS)) ./scripts/build-qt-windows.sh)" && \
	fresh= && cache=$(call q,$(WINDOWS_BUILD_DIR)/CMakeCache.txt) && \
	if [ -f "$$cache" ] && ! grep -qxF "Qt6_DIR:PATH=$$qt/lib/cmake/Qt6" "$$cache"; then fresh=--fresh; fi && \
	"$$qt/bin/qt-cmake" $$fresh -S . -B $(call q,$(WINDOWS_BUILD_DIR)) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DQUIVELLA_NATIVE_BUILD=$(call q,$(CURDIR)/$(BUILD_DIR)) -DQUIVELLA_HELP_PDF=$(call q,$(HELP_PDF)) \
		-DQUIVELLA_SIGN_PKCS12:FILEPATH=$(call q,$(call from_here,$(SIGN_PKCS12))) \
		-DQUIVELLA_SIGN_PASSWORD_FILE:FILEPATH=$(call q,$(call from_here,$(SIGN_PASSWORD_FILE))) \
		-DQUIVELLA_SIGN_TIMESTAMP_URL=$(call q,$(SIGN_TIMESTAMP_URL))
	cmake --build $(call q,$(WINDOWS_BUILD_DIR)) --parallel $(call q,$(JOBS))

test-windows: windows
	cd $(call q,$(WINDOWS_BUILD_DIR)) && ctest --output-on-failure --parallel $(call q,$(JOBS))

bench-windows: windows
	cmake --build $(call q,$(WINDOWS_BUILD_DIR)) --target bench_windows

# The browser build, with Debian 13's emscripten and a Qt for WebAssembly
# that scripts/build-qt-wasm.sh builds once into the user's cache from Debian
# 13's qt6-base source. On an older Debian it all runs in the Debian 13 root
# of test-debian13 (scripts/on-debian13.sh), which then holds the native build
# of the tools it runs, in $(WEB_BUILD_DIR)/native; the -here targets are
# the steps on Debian 13 itself. The help document is the one the native
# build in $(BUILD_DIR) renders on this machine, as for Windows
# (WEB_HELP_PDF), and the test of the downloads' documents compares the
# Windows downloads' too (WEB_WINDOWS_DIST) where they are. Qt finds emscripten through EMSDK, which
# names the stand-in kept with the installed Qt. As for Windows, a build
# folder configured with another Qt for WebAssembly is configured afresh.
WEB_BUILD_DIR ?= build-web
$(call literal,WEB_BUILD_DIR WEB_HELP_PDF WEB_WINDOWS_DIST)
override WEB_HELP_PDF := $(or $(WEB_HELP_PDF),$(HELP_PDF))
override WEB_WINDOWS_DIST := $(or $(WEB_WINDOWS_DIST),$(call from_here,$(WINDOWS_BUILD_DIR))/dist)
WEB_ON_DEBIAN13 = ./scripts/on-debian13.sh $(call q,$(BUILD_DIR)/debian13) make \
	WEB_BUILD_DIR=$(call q,$(WEB_BUILD_DIR)) JOBS=$(call q,$(JOBS)) WERROR=$(call q,$(WERROR)) \
	WEB_HELP_PDF=$(call q,$(WEB_HELP_PDF)) WEB_WINDOWS_DIST=$(call q,$(WEB_WINDOWS_DIST))
web: help-document
	$(WEB_ON_DEBIAN13) web-here

test-web: help-document
	$(WEB_ON_DEBIAN13) test-web-here

web-here:
	./scripts/install-deps.sh --web
	cmake -S . -B $(call q,$(WEB_BUILD_DIR)/native) -DCMAKE_BUILD_TYPE=Release -DQUIVELLA_WERROR=$(call q,$(WERROR))
	cmake --build $(call q,$(WEB_BUILD_DIR)/native) --parallel $(call q,$(JOBS)) --target $(filter-out quivella_help,$(NATIVE_TOOLS))
	qt="$$(JOBS=$(call q,$(JOBS)) ./scripts/build-qt-wasm.sh)" && export EMSDK="$$qt/emsdk" && \
	fresh= && cache=$(call q,$(WEB_BUILD_DIR)/wasm/CMakeCache.txt) && \
	if [ -f "$$cache" ] && ! grep -qxF "Qt6_DIR:PATH=$$qt/lib/cmake/Qt6" "$$cache"; then fresh=--fresh; fi && \
	"$$qt/bin/qt-cmake" $$fresh -S . -B $(call q,$(WEB_BUILD_DIR)/wasm) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DQT_SKIP_AUTO_PLUGIN_INCLUSION=OFF -DQUIVELLA_WERROR=$(call q,$(WERROR)) \
		-DQUIVELLA_NATIVE_BUILD=$(call q,$(CURDIR)/$(WEB_BUILD_DIR)/native) -DQUIVELLA_HELP_PDF=$(call q,$(WEB_HELP_PDF)) \
		-DQUIVELLA_WINDOWS_DIST=$(call q,$(WEB_WINDOWS_DIST)) \
		-DQUIVELLA_WEB_DIST=$(call q,$(CURDIR)/$(WEB_BUILD_DIR)/dist) && \
	cmake --build $(call q,$(WEB_BUILD_DIR)/wasm) --parallel $(call q,$(JOBS)) && \
	cmake --build $(call q,$(WEB_BUILD_DIR)/wasm) --target web_dist

test-web-here: web-here
	cd $(call q,$(WEB_BUILD_DIR)/wasm) && ctest --output-on-failure --parallel $(call q,$(JOBS))

bench-web: help-document
	$(WEB_ON_DEBIAN13) bench-web-here

bench-web-here: web-here
	cmake --build $(call q,$(WEB_BUILD_DIR)/wasm) --target bench_web

# A Debian root that an ordinary user made for the tests holds files of the
# user's subordinate ids, which only the user's namespace can remove.
clean:
	rm -rf build build-sanitize build-package build-windows build-web 2>/dev/null || \
		./scripts/as-root.sh rm -rf build build-sanitize build-package build-windows build-web

# Build folders are used only by the user who made them
# (scripts/root-places.sh): another user's run, such as `sudo make test` in
# a user's clone, stops here, naming the owner, before it writes anything.
ifneq ($(filter-out deps lint check-format,$(or $(MAKECMDGOALS),all)),)
owner_problem := $(shell ./scripts/check-owner.sh make $(call q,$(BUILD_DIR)) $(call q,$(PACKAGE_DIR)) \
	$(call q,$(WINDOWS_BUILD_DIR)) $(call q,$(WEB_BUILD_DIR)) build build-sanitize 2>&1)
ifneq ($(owner_problem),)
$(error $(owner_problem))
endif
endif
