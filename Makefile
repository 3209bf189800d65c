# Entry points: `make run` starts the service, `make test` installs what is missing, builds and runs every test.
BUILD      ?= build
SANITIZE   ?= build-sanitize
TSAN       ?= build-tsan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: build run test test-sanitize test-tsan bench deps format clean

deps:
	scripts/install-deps

$(BUILD)/Makefile:
	cmake -S . -B $(BUILD) $(CMAKE_ARGS)

build: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/talvessa

test: deps build
	scripts/run-tests $(BUILD)

test-sanitize: deps
	cmake -S . -B $(SANITIZE) -DTALVESSA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(SANITIZE) -j $(JOBS)
	scripts/run-tests $(SANITIZE)

# A race is reported as a failure of the test that ran into it.
test-tsan: deps
	cmake -S . -B $(TSAN) -DTALVESSA_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(TSAN) -j $(JOBS)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" scripts/run-tests $(TSAN)

bench: deps build
	scripts/install-deps bench
	bench/run $(BUILD)

format:
	find src tests bench fuzz -name '*.cpp' -o -name '*.hpp' | xargs -r clang-format -i

clean:
	rm -rf $(BUILD) $(SANITIZE) $(TSAN)
