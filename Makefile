# The two commands of a newcomer: `make demo` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all build release test test-sanitize test-windows test-package demo fuzz bench install \
	package clean

all: build

# Configured once per build type: another BUILD_TYPE configures the folder anew.
$(BUILD_DIR)/.configured-$(BUILD_TYPE):
	cmake -S . -B $(BUILD_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	rm -f $(BUILD_DIR)/.configured-*
	touch $@

build: $(BUILD_DIR)/.configured-$(BUILD_TYPE)
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

# The program alone, optimised, without the tests: what the package and the benchmark use.
release:
	cmake -S . -B build-release $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build build-release --parallel $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure --parallel $(JOBS)

# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	cmake -S . -B build-sanitize $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVANDREL_SANITIZE=ON
	cmake --build build-sanitize --parallel $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure --parallel $(JOBS)

# Installs the program and its manual page; PREFIX and DESTDIR are honoured.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# A Debian package of the program and its manual page, in build-release/.
package: release
	cd build-release && cpack -G DEB

# The package installed into a scratch root.
test-package: package
	scripts/test-package.sh

# vandrel.exe cross-built with mingw-w64, its end-to-end tests run under wine.
test-windows:
	scripts/test-windows.sh

# The fuzzers, each for FUZZ_SECONDS seconds.
FUZZ_SECONDS ?= 60
fuzz:
	scripts/fuzz.sh $(FUZZ_SECONDS)

# Times whole runs over large histories against plain cat commands (see bench/bench.py).
bench: release
	python3 bench/bench.py build-release/vandrel

demo: build
	scripts/demo.sh $(BUILD_DIR)/vandrel

clean:
	rm -rf $(BUILD_DIR) build-sanitize build-fuzz build-release build-windows build-wine
