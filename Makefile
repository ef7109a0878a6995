# The two commands of the README, `make demo` and `make test`, and `make check`, the everyday loop.
# Each installs what the build needs first.

NPROC := $(shell nproc 2>/dev/null || echo 2)
RELEASE_DIR := build/release
TEST_DIR := build/test
DEMO_WAV := build/demo/cinderpeak-demo.wav
ARTEFACTS = $(RELEASE_DIR)/Cinderpeak_artefacts/Release
VST3_DIR ?= $(HOME)/.vst3
LV2_DIR ?= $(HOME)/.lv2
# Where VST3 hosts on Linux look for a plug-in's presets: <vendor>/<plug-in> below it.
VST3_PRESETS_DIR ?= $(HOME)/.vst3/presets/Ravelstone/Cinderpeak

.PHONY: all deps release demo install test check bench fuzz clean

all: release

deps:
	@bash tools/install-deps.sh

release: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DCINDERPEAK_BUILD_BENCHMARKS=ON
	cmake --build $(RELEASE_DIR) --parallel $(NPROC)

# The default voicing peaks near +7 dBFS on the demo phrase; at output_level=-9 the 24-bit render
# peaks near -2 dBFS and nothing clips.
demo: release
	@mkdir -p $(dir $(DEMO_WAV))
	$(RELEASE_DIR)/tools/cinderpeak-render $(DEMO_WAV) --set output_level=-9
	@$(MAKE) --no-print-directory install
	@echo
	@echo "Demo render:  $(abspath $(DEMO_WAV))"
	@echo "VST3 bundle:  $(VST3_DIR)/Cinderpeak.vst3"
	@echo "LV2 bundle:   $(LV2_DIR)/Cinderpeak.lv2 (with the factory presets)"
	@echo "Presets:      $(VST3_PRESETS_DIR)"
	@echo "Standalone:   $(abspath $(ARTEFACTS)/Standalone/Cinderpeak)"
	@echo "Renderer:     $(abspath $(RELEASE_DIR)/tools/cinderpeak-render)"

install:
	@mkdir -p $(VST3_DIR) $(LV2_DIR)
	rm -rf $(VST3_DIR)/Cinderpeak.vst3 $(LV2_DIR)/Cinderpeak.lv2
	cp -R $(ARTEFACTS)/VST3/Cinderpeak.vst3 $(VST3_DIR)/
	cp -R $(ARTEFACTS)/LV2/Cinderpeak.lv2 $(LV2_DIR)/
	@mkdir -p "$(VST3_PRESETS_DIR)"
	cp $(RELEASE_DIR)/presets/vst3/*.vstpreset "$(VST3_PRESETS_DIR)/"

WINDOWS_DIR := build/windows
# `make test WINDOWS=0` leaves out the Windows cross build and its tests under Wine.
WINDOWS ?= 1

# The test build keeps JUCE's assertions (no NDEBUG) at -O1, which keeps the suite quick.
TEST_CONFIG := -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O1 -DCMAKE_C_FLAGS_DEBUG=-O1 \
	-DCINDERPEAK_BUILD_TESTS=ON -DCINDERPEAK_BUILD_BENCHMARKS=ON
define BUILD_AND_RUN_TESTS
cmake --build $(TEST_DIR) --parallel $(NPROC)
	ctest --test-dir $(TEST_DIR) --output-on-failure --parallel $(NPROC)
endef

# `make test` also cross-builds the Windows plug-in and runs its host test under Wine, and the
# ThreadSanitizer run. Last, the whole suite runs again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer into build/asan.

test: deps
ifeq ($(WINDOWS),1)
	@bash tools/windows/build-windows.sh
endif
	cmake -S . -B $(TEST_DIR) $(TEST_CONFIG) \
		-DCINDERPEAK_WINDOWS_BUILD_DIR=$(if $(filter 1,$(WINDOWS)),$(abspath $(WINDOWS_DIR)))
	$(BUILD_AND_RUN_TESTS)
	@bash tools/run-tsan-tests.sh
	@ASAN_JOBS=$(NPROC) bash tools/run-asan-tests.sh

# The everyday loop: the native test build and its CTest tests (host tests included), without the
# Windows cross build, the ThreadSanitizer run and the sanitizer suite that `make test` adds.
check: deps
	cmake -S . -B $(TEST_DIR) $(TEST_CONFIG) -DCINDERPEAK_WINDOWS_BUILD_DIR=
	$(BUILD_AND_RUN_TESTS)

bench: release
	$(RELEASE_DIR)/bench/cinderpeak_bench

# The WAV reader and the saved state under libFuzzer with ASan and UBSan, into build/fuzz and
# build/fuzz-state, each for FUZZ_SECONDS: `make fuzz FUZZ_SECONDS=600`, or `make fuzz FUZZ_RUNS=1000000`;
# FUZZ_TARGET=wav or state runs one; FUZZ_JOBS runs several processes. Fails when it finds a fault.
FUZZ_SECONDS ?= 60
FUZZ_TARGET ?= all
fuzz: deps
	FUZZ_TARGET=$(FUZZ_TARGET) FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_RUNS=$(FUZZ_RUNS) FUZZ_JOBS=$(FUZZ_JOBS) \
		FUZZ_BUILD_JOBS=$(NPROC) bash tools/run-fuzz.sh

clean:
	rm -rf build

# The Windows x64 VST3, cross-built with MinGW-w64.
.PHONY: windows
windows: deps
	@bash tools/windows/build-windows.sh
