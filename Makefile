# The two everyday commands: `make test` and `make demo`. Everything builds in build/.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build build-plugin test demo bench bench-serve bench-trace clean install package

# The CSV examples: file:method:spell key[:episode order].
CSV_DEMOS = apc:APC:PROVSPNO:EPIORDER nac:NAC:Spell em:EM:Spell acc:ACC:Spell ncc:NCC:Spell:Day \
            pcc:PCC:Spell:Day renal:NRD:Spell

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
	@for run in $(CSV_DEMOS); do \
	  set -- $$(echo "$$run" | tr : ' '); \
	  echo "== tessel group --csv --method $$2 examples/$$1.csv (tables in $(BUILD)/demo/$$1)"; \
	  $(BUILD)/tessel group --csv --method $$2 --spell-key $$3 $${4:+--episode-order $$4} \
	    --out $(BUILD)/demo/$$1 examples/$$1.csv || exit 1; \
	done

# Builds the benchmarks and the workload generator, makes the workloads once (in
# $(BUILD)/bench-data) and runs them. Flags for the benchmark program: make bench BENCH_ARGS=...
bench: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DTESSEL_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target grouping_bench make_workload realsize_data
	@./bench/run.sh $(BUILD) $(BENCH_ARGS)

# Latency of tessel serve under load: make bench-serve SERVE_BENCH_ARGS="--clients=32 --workers=4"
bench-serve: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DTESSEL_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target serve_bench
	@$(BUILD)/bench/serve_bench $(SERVE_BENCH_ARGS)

# What the decision trace costs: CS_Process with the trace hooks in against the same sources
# with them compiled out, in alternating rounds of one run (bench/trace_cost.sh).
bench-trace: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DTESSEL_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target trace_cost_bench make_workload
	@./bench/trace_cost.sh $(BUILD) $(BENCH_ARGS)

clean:
	rm -rf $(BUILD)

# Installs what the build made (make install PREFIX=/opt/tessel, DESTDIR honoured; the default
# prefix is /usr/local), or makes the Debian package in $(BUILD) (make package).
PREFIX ?= /usr/local
install: build-plugin
	@cmake --build $(BUILD) --target documents -- --no-print-directory
	@cmake --install $(BUILD) --prefix $(PREFIX)

package: build-plugin
	@cmake --build $(BUILD) --target documents -- --no-print-directory
	@cd $(BUILD) && cpack --config CPackConfig.cmake

# The sanitizer build and the fuzzers, each in its own build folder.
#   make sanitize                  every test, built with AddressSanitizer and UBSan, under ctest
#   make fuzz [FUZZ_SECONDS=60]    builds the fuzz targets with clang and runs each that long
SANITIZE_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1 \
                UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: sanitize fuzz

sanitize: deps
	@CXX=g++ cmake -S . -B $(SANITIZE_BUILD) -DTESSEL_SANITIZE=address,undefined >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS) -- --no-print-directory
	@cd $(SANITIZE_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

fuzz: deps
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DTESSEL_BUILD_FUZZ=ON -DTESSEL_BUILD_TESTS=OFF \
	  -DTESSEL_SANITIZE=address,undefined >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers -- --no-print-directory
	@$(SANITIZER_ENV) ./fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)
