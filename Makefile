# Entry points: `make run` installs what the program needs, builds it and starts it; `make test` installs what
# is missing, builds everything and runs every test. Both use the one build folder.
BUILD      ?= build
SANITIZE   ?= build-sanitize
TSAN       ?= build-tsan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: build run test test-sanitize test-tsan bench deps configure-tests format format-check clean

deps:
	scripts/install-deps

$(BUILD)/Makefile:
	cmake -S . -B $(BUILD) $(CMAKE_ARGS)

build: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

# A folder that `make run` configures first leaves the tests out, so that the program builds without the
# test packages; a folder configured already is kept as it is, and only the program is built.
run:
	scripts/install-deps program
	test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DTALVESSA_TESTS=OFF $(CMAKE_ARGS)
	cmake --build $(BUILD) --target talvessa -j $(JOBS)
	./$(BUILD)/talvessa

configure-tests: deps
	cmake -S . -B $(BUILD) -DTALVESSA_TESTS=ON $(CMAKE_ARGS)

test: configure-tests
	cmake --build $(BUILD) -j $(JOBS)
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

bench: configure-tests
	cmake --build $(BUILD) -j $(JOBS)
	scripts/install-deps bench
	bench/run $(BUILD)

# The C++ files that `make format` rewrites and `make format-check` holds to the committed .clang-format.
FORMATTED = find src tests bench fuzz -name node_modules -prune -o \( -name '*.cpp' -o -name '*.hpp' \) -print

format:
	$(FORMATTED) | xargs -r clang-format -i

format-check: deps
	$(FORMATTED) | xargs -r clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD) $(SANITIZE) $(TSAN)
