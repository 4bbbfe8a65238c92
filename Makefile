# Thin front door: every target installs what is missing, builds, then acts.
PRESET ?= default
BUILD_DIR := build/$(PRESET)
BIN := $(BUILD_DIR)/bin

.PHONY: deps build run demo test bench

deps:
	@scripts/install-deps

build: deps
	@test -f $(BUILD_DIR)/build.ninja || cmake --preset $(PRESET)
	@cmake --build --preset $(PRESET)

run: build
	$(BIN)/ziv-search

demo: build
	@scripts/demo

test: build
	@ctest --preset $(PRESET)

bench: build
	@scripts/run-benchmarks $(BIN)
