# Thin front door: every target installs what it needs, builds, then acts.
PRESET ?= default
BUILD_DIR := build/$(PRESET)
BIN := $(BUILD_DIR)/bin
# Builds run as the invoking user even under sudo, so that a `sudo make ...`
# leaves no root-owned files in the build tree.
AS_USER := scripts/as-invoking-user
PROGRAMS := ziv-search ziv-cli ziv-sim ziv-netadmin

deps:
	@scripts/install-deps run

.PHONY: deps build configure run demo test bench setcap package fuzz sanitize

configure:
	@scripts/install-deps run
	@test -f $(BUILD_DIR)/build.ninja || $(AS_USER) cmake --preset $(PRESET)

# The programs only: what running them needs.
build: configure
	@$(AS_USER) cmake --build --preset $(PRESET) --target $(PROGRAMS)

run: build
	$(BIN)/ziv-search

# `make demo DEMO_ARGS=--management` opens the management console instead.
demo: build
	@scripts/demo $(DEMO_ARGS)

# Configured again after the install: a build tree made by `make run` has
# not seen the test libraries yet.
test:
	@scripts/install-deps run test
	@$(AS_USER) scripts/fetch-promtool $(BUILD_DIR)/fetched-tools
	@$(AS_USER) cmake --preset $(PRESET) >/dev/null
	@$(AS_USER) cmake --build --preset $(PRESET)
	@ctest --preset $(PRESET)

# The Debian package, build/<preset>/ziv-search_<version>_<arch>.deb.
# Only what the package holds is built (cpack alone builds nothing).
package:
	@scripts/install-deps run package
	@$(AS_USER) cmake --preset $(PRESET) >/dev/null
	@$(AS_USER) cmake --build --preset $(PRESET) --target package_contents
	@$(AS_USER) cpack -G DEB --config $(BUILD_DIR)/CPackConfig.cmake -B $(BUILD_DIR)

bench:
	@scripts/install-deps run test bench
	@$(AS_USER) cmake --preset $(PRESET) >/dev/null
	@$(AS_USER) cmake --build --preset $(PRESET)
	@scripts/run-benchmarks $(BIN)

# Lets the built helper ziv-netadmin, which the programs start, open port
# 515 and make host entries; the programs themselves run without
# capabilities. A build that relinks the helper drops this.
setcap: build
	@scripts/install-deps setcap
	@scripts/setcap $(BIN)

# Every fuzz target for FUZZ_SECONDS each (default 60), optimised with
# AddressSanitizer and UndefinedBehaviorSanitizer; corpora in fuzz/corpus/.
FUZZ_TARGETS := $(basename $(notdir $(wildcard fuzz/fuzz_*.cpp)))
fuzz:
	@scripts/install-deps run fuzz
	@$(AS_USER) cmake --preset fuzz >/dev/null
	@$(AS_USER) cmake --build --preset fuzz --target $(FUZZ_TARGETS)
	@$(AS_USER) scripts/run-fuzz build/fuzz/bin $(FUZZ_TARGETS)

# The unit and integration tests under AddressSanitizer (with
# UndefinedBehaviorSanitizer), then under ThreadSanitizer, each with its
# suppressions (tests/lsan.supp, tests/tsan.supp).
sanitize:
	@scripts/install-deps run test
	@for preset in asan tsan; do \
	  $(AS_USER) cmake --preset $$preset >/dev/null && \
	  $(AS_USER) cmake --build --preset $$preset && \
	  ctest --preset $$preset -L 'unit|integration' || exit 1; \
	done
