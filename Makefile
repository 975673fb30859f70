# The whole set-up of a fresh Debian 12 machine is in these targets.
.PHONY: deps run test bench build clean corvisk fuzz

deps:
	@scripts/install-deps

run: deps
	@scripts/run zandrel

corvisk: deps
	@scripts/run corvisk

test: deps
	@scripts/test

bench: deps
	@scripts/bench

# Runs every fuzz target for FUZZ_SECONDS (default 60) each.
fuzz: deps
	@scripts/fuzz

clean:
	rm -rf build
