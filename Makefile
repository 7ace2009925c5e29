# The two everyday commands: `make test` and `make demo`. Everything builds in build/.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build build-plugin test demo bench clean

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

build-plugin: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tessel tessel_cli sample_data -- --no-print-directory

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build-plugin
	@echo "== tessel info"; $(BUILD)/tessel info
	@for f in examples/*.jsonl; do \
	  [ -e "$$f" ] || continue; \
	  echo "== tessel group $$f"; $(BUILD)/tessel group "$$f" || exit 1; \
	done

# Builds the benchmarks and the workload generator, makes the workloads once (in
# $(BUILD)/bench-data) and runs them. Flags for the benchmark program: make bench BENCH_ARGS=...
bench: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DTESSEL_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target grouping_bench make_workload
	@./bench/run.sh $(BUILD) $(BENCH_ARGS)

clean:
	rm -rf $(BUILD)
