# make run         installs what is missing, builds the console, the simulator and the demo
#                  tables, starts the console on the demo catalogue
# make run-shared  the same, two consoles on one throwaway PostgreSQL server with the demo
#                  catalogue copied in
# make test        installs what is missing, builds everything, runs every test
# make check       the same suite under AddressSanitizer and UndefinedBehaviorSanitizer
# make fuzz        builds the libFuzzer targets (clang) in build-fuzz
# make fuzz-run    runs each of them for FUZZ_SECONDS (60) and prints what it found
# make reliability the reliability suite with its long cases, in the sanitizer build, and its figures
# make package     the Debian package $(BUILD)/sarvelon_<version>_amd64.deb, checked by lintian
#                  and appstreamcli
# make screenshots the README's pictures in docs/images, taken under Xvfb
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all deps build run run-shared test check reliability bench fuzz fuzz-run package screenshots clean

all: build

deps:
	@bash scripts/deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Only what the demo runs: a newcomer waits for three targets, not for every test.
run: deps $(BUILD)/CMakeCache.txt
	@bash scripts/deps.sh --run
	cmake --build $(BUILD) -j $(JOBS) --target sarvelon matrix-sim delivered-tables
	bash scripts/run-demo.sh $(BUILD)/bin

# Two operator positions on one throwaway PostgreSQL server (scripts/run-shared.sh).
run-shared: deps $(BUILD)/CMakeCache.txt
	@bash scripts/deps.sh --run
	cmake --build $(BUILD) -j $(JOBS) --target sarvelon matrix-sim delivered-tables sarvelon-db
	bash scripts/run-shared.sh $(BUILD)/bin

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, in a build of its own.
CHECK ?= build-check
check: deps
	cmake -S . -B $(CHECK) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSARVELON_SANITIZE=ON
	cmake --build $(CHECK) -j $(JOBS)
	cd $(CHECK) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

# The reliability suite with its long cases (the soak among them, the longest), in the
# sanitizer build of make check, and its figures: one line of the suite's, one per row of the soak's
# (scripts/reliability.sh).
reliability: deps
	cmake -S . -B $(CHECK) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSARVELON_SANITIZE=ON
	cmake --build $(CHECK) -j $(JOBS) --target reliability-tests
	bash scripts/reliability.sh $(CHECK)

# Every window of the figures on one offscreen screen of 1920 x 1080 (bench/screen.json).
bench: build
	QT_QPA_PLATFORM=offscreen:configfile=$(CURDIR)/bench/screen.json $(BUILD)/bin/sarvelon-bench

# Every parser of outside input as a libFuzzer target, with AddressSanitizer and
# UndefinedBehaviorSanitizer; seed corpora and dictionaries in tests/fuzz.
FUZZ ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz:
	@bash scripts/deps.sh --fuzz
	cmake -S . -B $(FUZZ) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSARVELON_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ) -j $(JOBS) --target fuzzers

fuzz-run: fuzz
	bash scripts/fuzz-run.sh $(FUZZ)/bin $(FUZZ_SECONDS)

package: build
	@bash scripts/deps.sh --package
	rm -f $(BUILD)/sarvelon_*.deb
	cd $(BUILD) && cpack -G DEB
	lintian --fail-on error $(BUILD)/sarvelon_*.deb
	appstreamcli validate --no-net $(BUILD)/packaging/com.sarvelon.Console.metainfo.xml

screenshots: deps $(BUILD)/CMakeCache.txt
	@bash scripts/deps.sh --screenshots
	cmake --build $(BUILD) -j $(JOBS) --target sarvelon-shots matrix-sim delivered-tables user-guide
	bash scripts/screenshots.sh $(BUILD)/bin docs/images

clean:
	rm -rf $(BUILD) $(CHECK) $(FUZZ)
