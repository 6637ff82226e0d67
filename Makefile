# The two commands of a newcomer: `make demo` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all help build release test test-sanitize test-windows test-package demo fuzz bench install \
	uninstall \
	package clean

all: build

help:
	@echo "make demo           build vandrel alone and run it in a scratch copy of examples/demo/"
	@echo "make test           build everything and run every test"
	@echo "make build          build vandrel and its tests in $(BUILD_DIR)/ (BUILD_TYPE=$(BUILD_TYPE))"
	@echo "make release        build vandrel alone, optimised, in build-release/"
	@echo "make install        install the stripped program, its manual page and docs (PREFIX, DESTDIR)"
	@echo "make uninstall      remove what make install put in place (the same PREFIX, DESTDIR)"
	@echo "make package        make a Debian package in build-release/"
	@echo "make test-package   make the package, check it with lintian and install it in a scratch root"
	@echo "make test-sanitize  the tests built with AddressSanitizer and UndefinedBehaviorSanitizer"
	@echo "make test-windows   cross-build vandrel.exe and run the tests against it under wine"
	@echo "make fuzz           run the fuzzers for FUZZ_SECONDS seconds each (clang)"
	@echo "make bench          time whole runs in memory and on disk against cat"
	@echo "make clean          remove every build folder"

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

# Installs the stripped program, its manual page, the README and the example configuration,
# built without the tests; PREFIX and DESTDIR are honoured.
PREFIX ?= /usr/local
install: release
	DESTDIR="$(DESTDIR)" cmake --install build-release --prefix "$(PREFIX)" --strip

# Removes every file an install with the same PREFIX and DESTDIR puts in place, as a scratch
# install lists them, and the documentation folders it made; nothing else. It names what it
# removes, and fails when it finds nothing of an install there.
uninstall: release
	rm -rf build-release/uninstall-root
	DESTDIR="$(CURDIR)/build-release/uninstall-root" cmake --install build-release \
		--prefix "$(PREFIX)" >/dev/null
	@cd build-release/uninstall-root && removed=0 && \
		for file in $$(find . ! -type d | sed 's|^\.||'); do \
			if [ -e "$(DESTDIR)$$file" ] || [ -L "$(DESTDIR)$$file" ]; then \
				rm -f "$(DESTDIR)$$file" && echo "removed $(DESTDIR)$$file" && removed=$$((removed + 1)); \
			fi; \
		done; \
		find . -mindepth 1 -type d -path '*/doc/vandrel*' | sort -r | sed 's|^\.||' | \
			while read -r dir; do rmdir "$(DESTDIR)$$dir" 2>/dev/null || true; done; \
		cd "$(CURDIR)" && rm -rf build-release/uninstall-root; \
		if [ "$$removed" -eq 0 ]; then \
			echo "make uninstall: nothing of vandrel is installed at $(DESTDIR)$(PREFIX)"; exit 1; \
		fi

# A Debian package of the program and its manual page, in build-release/.
package: release
	cd build-release && cpack -G DEB

# The package installed into a scratch root.
test-package: package
	scripts/test-package.sh

# vandrel.exe cross-built with mingw-w64, the tests run against it under wine (those of what only
# a Linux program meets skip themselves).
test-windows:
	scripts/test-windows.sh

# The fuzzers, each for FUZZ_SECONDS seconds.
FUZZ_SECONDS ?= 60
fuzz:
	scripts/fuzz.sh $(FUZZ_SECONDS)

# Times whole runs over large histories against plain cat commands (see bench/bench.py).
bench: release
	python3 bench/bench.py build-release/vandrel

# The program alone: the tests are make test's.
demo: $(BUILD_DIR)/.configured-$(BUILD_TYPE)
	cmake --build $(BUILD_DIR) --parallel $(JOBS) --target vandrel
	scripts/demo.sh $(BUILD_DIR)/vandrel

clean:
	rm -rf $(BUILD_DIR) build-sanitize build-fuzz build-release build-windows build-wine
