# The two commands of Encore: `make run` plays, `make test` tests. Each installs what is
# missing and builds first. `make test-sanitized` runs the tests once more, built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of its own.
BUILD ?= build
SANITIZED_BUILD ?= build-sanitized
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ifeq ($(CI),true)
CMAKE_FLAGS += -DENCORE_WERROR=ON
endif

.PHONY: all deps configure build run test test-sanitized clean

all: build

deps:
	@bash tools/deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Only what a player needs: the game, the web service and the data pack it serves.
run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target encore encore-service data_pack
	bash tools/run.sh $(BUILD) $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

$(SANITIZED_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(SANITIZED_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DENCORE_SANITIZE=ON \
	  -DENCORE_BENCH=OFF $(CMAKE_FLAGS)

test-sanitized: deps $(SANITIZED_BUILD)/CMakeCache.txt
	cmake --build $(SANITIZED_BUILD) -j $(JOBS)
	cd $(SANITIZED_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 1800

clean:
	rm -rf $(BUILD) $(SANITIZED_BUILD)
