# Two commands: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

# `make test` runs the whole suite twice: the normal build, then the sanitizer build
# (`make test-sanitize` alone): AddressSanitizer and UndefinedBehaviorSanitizer (gcc), no
# recovery, optimised and without debug information to keep the build short; leaks are not
# checked (Qt and fontconfig keep caches to the end).
ASAN_BUILD ?= $(BUILD)-asan
ASAN_CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG"
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=0 \
                UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# `make fuzz`: every libFuzzer target of fuzz/ for FUZZ_SECONDS seconds each (clang build in
# FUZZ_BUILD). New coverage goes into FUZZ_BUILD/corpus; an input that crashes a target is
# written to fuzz/regressions/<target>/, which `make test` replays from then on.
FUZZ_BUILD ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= $(patsubst fuzz/fuzz_%.cpp,%,$(wildcard fuzz/fuzz_*.cpp))
FUZZ_FLAGS ?= -rss_limit_mb=4096 -timeout=30 -print_final_stats=1
# No allocation stacks and a small quarantine: the targets allocate a lot, and this runs them
# about 20 % faster at the same checks (a finding is then rerun for its full report).
FUZZ_ASAN_OPTIONS ?= detect_leaks=0:halt_on_error=1:malloc_context_size=0:quarantine_size_mb=16

.PHONY: all deps configure build run test test-sanitize bench fuzz fuzz-build clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)

# The Debian package is made first, so that tst_package_deb checks it (it skips without one).
# The SWMM 5 engine for the model-check tests, built into the build folder from the optional
# tools folder beside the clone; without that folder those tests skip.
SWMM_TOOL ?= ../shared/tools/swmm/build.sh
define swmm_engine
	@if [ -f $(SWMM_TOOL) ]; then bash $(SWMM_TOOL) $(1)/tools/swmm5 >/dev/null || echo "SWMM engine not built; its tests skip"; fi
endef

# Both test builds turn warnings into errors (STORM_WERROR, also given to a build folder
# configured before).
test: configure
	cmake -S . -B $(BUILD) -DSTORM_WERROR=ON > /dev/null
	cmake --build $(BUILD) -j $(JOBS)
	$(call swmm_engine,$(BUILD))
	@bash scripts/install-deps.sh --package
	cd $(BUILD) && cpack -G DEB > cpack.log
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-sanitize

test-sanitize: deps
	@test -f $(ASAN_BUILD)/build.ninja || cmake -S . -B $(ASAN_BUILD) -G Ninja -DSTORM_SANITIZE=ON $(ASAN_CMAKE_FLAGS)
	cmake -S . -B $(ASAN_BUILD) -DSTORM_WERROR=ON > /dev/null
	$(SANITIZER_ENV) cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(call swmm_engine,$(ASAN_BUILD))
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bin/stormbench

# `make package`: the Debian package $(BUILD)/stormcalc_<version>_<arch>.deb (CPack) with the
# two programs, the menu entry, the icon, the manual and the res folder; `apt install ./<it>`
# pulls in its dependencies. Only the two programs are built for it.
.PHONY: package
package: configure
	@bash scripts/install-deps.sh --package
	cmake --build $(BUILD) -j $(JOBS) --target stormcalc stormcalc-cli
	cd $(BUILD) && cpack -G DEB

fuzz-build:
	@bash scripts/install-deps.sh --fuzz
	@test -f $(FUZZ_BUILD)/build.ninja || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja \
		-DSTORM_FUZZ=ON -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1" -DCMAKE_C_FLAGS_RELEASE="-O1 -g1"
	ASAN_OPTIONS=detect_leaks=0 cmake --build $(FUZZ_BUILD) -j $(JOBS) --target stormfuzz

fuzz: fuzz-build
	@failed=""; for t in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_BUILD)/corpus/$$t fuzz/regressions/$$t; \
		echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
		ASAN_OPTIONS=$(FUZZ_ASAN_OPTIONS) UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		$(FUZZ_BUILD)/fuzz/fuzz_$$t $(FUZZ_FLAGS) -max_total_time=$(FUZZ_SECONDS) \
			-dict=fuzz/dict/$$t.dict -artifact_prefix=fuzz/regressions/$$t/ \
			$(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t || failed="$$failed $$t"; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzz targets that failed:$$failed (inputs in fuzz/regressions/)"; exit 1; fi

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
