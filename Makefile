# Two commands do all the set-up on a fresh Debian 12 machine:
#   make run    installs what is missing, builds and starts Quarnel
#   make test   installs what is missing, builds and runs every test, then
#               the unit tests once more under AddressSanitizer and UBSan
#   make fuzz   runs each fuzz target for FUZZ_SECONDS (clang, sanitizers)
#   make package  builds the Debian package quarnel_VERSION_ARCH.deb in $(BUILD)
#   make install  installs into PREFIX (default /usr/local), below DESTDIR when set
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

PREFIX ?= /usr/local

.PHONY: all deps build test run bench fuzz package install clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# -O1 and line tables only: half the compile time of -O2 -g, and still a
# file and line in every sanitizer report.
$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
	  -DQUARNEL_SANITIZE=ON -DQUARNEL_WINDOW=OFF $(CMAKE_FLAGS)

test: build $(ASAN_BUILD)/CMakeCache.txt
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@scripts/run

bench: build
	@bench/run

package: build
	cd $(BUILD) && cpack -G DEB

# cmake --install reads DESTDIR from the environment.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

fuzz: deps
	@FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" tests/fuzz/run

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
