# The whole set-up of a fresh Debian 12 machine is in these targets.
.PHONY: deps run test bench build clean corvisk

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

clean:
	rm -rf build
