# Front door: `make run` and `make test` do all the set-up on a fresh machine.
BUILD      ?= build
BUILD_SAN  ?= build-san
BUILD_WEB  ?= build-web
SCRIPT     ?=
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps deps-build deps-tests build build-san run test test-fast clean fuzz fuzz-corpus bench docs deb install-user uninstall-user

all: build

# Installs what is missing (Debian, as root or through sudo): deps what the interpreter
# needs, deps-build adds GoogleTest and Node (unit tests, docs generator), deps-tests
# what the other suites and the browser build need (npm packages, Emscripten, Chromium).
deps:
	@bash tools/install-deps.sh --interpreter

deps-build:
	@bash tools/install-deps.sh --build

deps-tests:
	@bash tools/install-deps.sh

# Warnings are errors here; a plain `cmake` configure keeps them warnings. A build folder
# made by `make run` has no tests; `make build` turns them on.
CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVO_WERROR=ON
$(BUILD)/build.ninja: CMakeLists.txt src/layers.cmake | deps
	$(CONFIGURE) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DKIVO_TESTS=OFF)

$(BUILD_SAN)/build.ninja: CMakeLists.txt src/layers.cmake | deps-build
	cmake -S . -B $(BUILD_SAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIVO_SANITIZE=ON -DKIVO_WERROR=ON

build: deps-build $(BUILD)/build.ninja
	@grep -q '^KIVO_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt || $(CONFIGURE) -DKIVO_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

build-san: $(BUILD_SAN)/build.ninja
	cmake --build $(BUILD_SAN) -j $(JOBS)

# Only the interpreter: no test dependency installed, no test built.
run: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target kivo
	./$(BUILD)/kivo $(SCRIPT)

test-fast: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test: deps-tests build build-san
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(BUILD_SAN) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-web

# Regenerates docs/reference.md, docs/kivo.1 and the outputs in docs/tutoriel.md.
docs: build
	cmake --build $(BUILD) --target docs

# kivo on the PATH without root: ~/.local/bin, and its manual in ~/.local/share/man.
# Like make run, it builds only the interpreter.
install-user: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target kivo
	@bash tools/install-user.sh $(BUILD)

# Removes what install-user put in ~/.local.
uninstall-user:
	@bash tools/install-user.sh --remove

# Debian package of the release build, written into $(BUILD).
deb: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_WEB) $(BUILD_WEB)-jspi web/dist

# Coverage-guided fuzzing of the interpreter with clang's libFuzzer (the tests only
# replay the committed corpus). Seeds come from the black-box cases; new inputs go to
# build-fuzz/corpus. `make fuzz-corpus` then minimises everything into tests/fuzz/corpus,
# keeping one input per new edge (hit counts left out), so that it stays a few hundred files.
FUZZ_SECONDS ?= 60
FUZZ_FLAGS   ?=
BUILD_FUZZ ?= build-fuzz
FUZZER = $(BUILD_FUZZ)/fuzz_interpret
# Built by CMake with clang, from the layers that src/layers.cmake lists beneath app.
$(BUILD_FUZZ)/build.ninja: CMakeLists.txt src/layers.cmake | deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=None \
	  -DCMAKE_CXX_FLAGS='-g -O1' -DKIVO_FUZZ=ON -DKIVO_TESTS=OFF

.PHONY: $(FUZZER)
$(FUZZER): $(BUILD_FUZZ)/build.ninja
	cmake --build $(BUILD_FUZZ) --target fuzz_interpret -j $(JOBS)

# The names of the table, then the argument shapes of their forms.
fuzz: $(FUZZER)
	mkdir -p build-fuzz/corpus
	bash tests/fuzz/seeds.sh build-fuzz/seeds
	cat tests/fuzz/kivo.dict tests/fuzz/shapes.dict > build-fuzz/fuzz.dict
	./$(FUZZER) -max_total_time=$(FUZZ_SECONDS) -timeout=10 -max_len=4096 -dict=build-fuzz/fuzz.dict \
	  -print_final_stats=1 $(FUZZ_FLAGS) build-fuzz/corpus tests/fuzz/corpus build-fuzz/seeds

fuzz-corpus: $(FUZZER)
	rm -rf build-fuzz/merged && mkdir -p build-fuzz/merged build-fuzz/corpus
	bash tests/fuzz/seeds.sh build-fuzz/seeds
	./$(FUZZER) -merge=1 -use_counters=0 -max_len=4096 build-fuzz/merged tests/fuzz/corpus build-fuzz/corpus build-fuzz/seeds
	rm -rf tests/fuzz/corpus && cp -r build-fuzz/merged tests/fuzz/corpus

# The checker's fuzz target: a script, a module and a C file from one input, every
# finding inside its file (seeds from the cases and the examples; new inputs go to
# build-fuzz/check-corpus; `make fuzz-check-corpus` minimises into tests/fuzz/check-corpus).
CHECK_FUZZER = $(BUILD_FUZZ)/fuzz_check
.PHONY: $(CHECK_FUZZER) fuzz-check fuzz-check-corpus
$(CHECK_FUZZER): $(BUILD_FUZZ)/build.ninja
	cmake --build $(BUILD_FUZZ) --target fuzz_check -j $(JOBS)

fuzz-check: $(CHECK_FUZZER)
	mkdir -p build-fuzz/check-corpus
	bash tests/fuzz/check-seeds.sh build-fuzz/check-seeds
	./$(CHECK_FUZZER) -max_total_time=$(FUZZ_SECONDS) -timeout=10 -max_len=8192 -dict=tests/fuzz/kivo.dict \
	  -print_final_stats=1 $(FUZZ_FLAGS) build-fuzz/check-corpus tests/fuzz/check-corpus build-fuzz/check-seeds

fuzz-check-corpus: $(CHECK_FUZZER)
	rm -rf build-fuzz/check-merged && mkdir -p build-fuzz/check-merged build-fuzz/check-corpus tests/fuzz/check-corpus
	bash tests/fuzz/check-seeds.sh build-fuzz/check-seeds
	./$(CHECK_FUZZER) -merge=1 -use_counters=0 -max_len=8192 build-fuzz/check-merged tests/fuzz/check-corpus \
	  build-fuzz/check-corpus build-fuzz/check-seeds
	rm -rf tests/fuzz/check-corpus && cp -r build-fuzz/check-merged tests/fuzz/check-corpus

# The .kex reader (seeds: the shipped exercises) and the grader's report and CSV writer
# (seeds: tests/fuzz/report-seeds.sh): new inputs go to build-fuzz/<target>-corpus;
# `make fuzz-kex-corpus` and `make fuzz-report-corpus` minimise into tests/fuzz/<target>-corpus.
KEX_FUZZER = $(BUILD_FUZZ)/fuzz_kex
REPORT_FUZZER = $(BUILD_FUZZ)/fuzz_report
.PHONY: $(KEX_FUZZER) $(REPORT_FUZZER) fuzz-kex fuzz-kex-corpus fuzz-report fuzz-report-corpus
$(KEX_FUZZER) $(REPORT_FUZZER): $(BUILD_FUZZ)/build.ninja
	cmake --build $(BUILD_FUZZ) --target $(notdir $@) -j $(JOBS)

build-fuzz/kex-seeds: $(wildcard examples/exercices/*.kex)
	rm -rf $@ && mkdir -p $@ && cp $^ $@/

build-fuzz/report-seeds: tests/fuzz/report-seeds.sh
	bash tests/fuzz/report-seeds.sh $@

fuzz-kex fuzz-report: fuzz-%: $(BUILD_FUZZ)/fuzz_% build-fuzz/%-seeds
	mkdir -p build-fuzz/$*-corpus tests/fuzz/$*-corpus
	./$(BUILD_FUZZ)/fuzz_$* -max_total_time=$(FUZZ_SECONDS) -timeout=10 -max_len=8192 \
	  -print_final_stats=1 $(FUZZ_FLAGS) build-fuzz/$*-corpus tests/fuzz/$*-corpus build-fuzz/$*-seeds

fuzz-kex-corpus fuzz-report-corpus: fuzz-%-corpus: $(BUILD_FUZZ)/fuzz_% build-fuzz/%-seeds
	rm -rf build-fuzz/$*-merged && mkdir -p build-fuzz/$*-merged build-fuzz/$*-corpus tests/fuzz/$*-corpus
	./$(BUILD_FUZZ)/fuzz_$* -merge=1 -use_counters=0 -max_len=8192 build-fuzz/$*-merged tests/fuzz/$*-corpus \
	  build-fuzz/$*-corpus build-fuzz/$*-seeds
	rm -rf tests/fuzz/$*-corpus && cp -r build-fuzz/$*-merged tests/fuzz/$*-corpus

# The language server's message reader: seeds are the protocol test's sessions as sent
# (recorded by the test client), new inputs go to build-fuzz/lsp-corpus; `make fuzz-lsp-corpus`
# minimises them into tests/lsp/corpus, which `make test` replays.
LSP_FUZZER = $(BUILD_FUZZ)/fuzz_lsp
.PHONY: $(LSP_FUZZER) fuzz-lsp fuzz-lsp-corpus lsp-seeds
$(LSP_FUZZER): $(BUILD_FUZZ)/build.ninja
	cmake --build $(BUILD_FUZZ) --target fuzz_lsp -j $(JOBS)

lsp-seeds: build
	rm -rf build-fuzz/lsp-seeds && mkdir -p build-fuzz/lsp-seeds
	KIVO=$(BUILD)/kivo KIVO_LSP_RECORD=$(CURDIR)/build-fuzz/lsp-seeds node --test tests/lsp/protocol.test.mjs >/dev/null

fuzz-lsp: $(LSP_FUZZER) lsp-seeds
	mkdir -p build-fuzz/lsp-corpus
	./$(LSP_FUZZER) -max_total_time=$(FUZZ_SECONDS) -timeout=10 -max_len=8192 -dict=tests/lsp/lsp.dict \
	  -print_final_stats=1 $(FUZZ_FLAGS) build-fuzz/lsp-corpus tests/lsp/corpus build-fuzz/lsp-seeds

fuzz-lsp-corpus: $(LSP_FUZZER) lsp-seeds
	rm -rf build-fuzz/lsp-merged && mkdir -p build-fuzz/lsp-merged build-fuzz/lsp-corpus tests/lsp/corpus
	./$(LSP_FUZZER) -merge=1 -use_counters=0 -max_len=8192 build-fuzz/lsp-merged tests/lsp/corpus build-fuzz/lsp-corpus build-fuzz/lsp-seeds
	rm -rf tests/lsp/corpus && cp -r build-fuzz/lsp-merged tests/lsp/corpus

# Google Benchmark of the dispatcher, then kivo against Lua, Tcl and Python (not part of the tests).
bench: | deps
	bash bench/run.sh

# The playground: the interpreter in WebAssembly and its page, in web/dist (see web/).
.PHONY: web web-wasm test-web
# Debian's Emscripten runs its JavaScript optimizer with Node and needs acorn from Debian's Node folder.
WEB_ENV = NODE_PATH=/usr/share/nodejs

# Two builds: Asyncify in $(BUILD_WEB), JSPI in $(BUILD_WEB)-jspi; the page picks one at load.
$(BUILD_WEB)/build.ninja: web/CMakeLists.txt | deps-tests
	emcmake cmake -S web -B $(BUILD_WEB) -G Ninja

$(BUILD_WEB)-jspi/build.ninja: web/CMakeLists.txt | deps-tests
	emcmake cmake -S web -B $(BUILD_WEB)-jspi -G Ninja -DKIVO_WEB_JSPI=ON

web-wasm: $(BUILD_WEB)/build.ninja $(BUILD_WEB)-jspi/build.ninja
	$(WEB_ENV) cmake --build $(BUILD_WEB) -j $(JOBS)
	$(WEB_ENV) cmake --build $(BUILD_WEB)-jspi -j $(JOBS)

web/node_modules/.package-lock.json: web/package-lock.json | deps-tests
	cd web && npm ci --no-audit --no-fund

web: web-wasm web/node_modules/.package-lock.json
	node web/build.mjs $(BUILD_WEB) $(BUILD_WEB)-jspi

# A teacher's course inside the single page file (docs/cours.md):
#   make cours COURS=mon_cours/ [SORTIE=mon_cours.html]
.PHONY: cours
cours: web
	@test -n "$(COURS)" || { echo "Usage : make cours COURS=dossier_ou_zip [SORTIE=fichier.html]"; exit 2; }
	KIVO_BUILD_WEB=$(BUILD_WEB) node web/kivo-page.mjs --cours "$(COURS)" $(if $(SORTIE),-o "$(SORTIE)")

# The cases under Node, then the page in headless Chromium (screenshot in $(BUILD_WEB)),
# with its JSPI build, then as a browser without JSPI sees it (its Asyncify build).
# Without Emscripten or Chromium the suite is skipped with a message, and fails under CI.
test-web: build
	@if ! command -v emcc >/dev/null; then sh tools/skip.sh "Emscripten absent: tests de la version navigateur"; \
	else $(MAKE) --no-print-directory web && \
	  JOBS=$(JOBS) node web/test/cases.mjs $(BUILD)/tests/case_runner $(BUILD_WEB)/kivo-node.js tests/cases && \
	  node web/test/slips.mjs $(BUILD_WEB) tests/slips/slips.txt && \
	  if [ -z "$$KIVO_CHROMIUM" ] && ! command -v chromium >/dev/null && ! command -v chromium-browser >/dev/null; then \
	    sh tools/skip.sh "Chromium absent: tests de la page"; \
	  else for jspi in 0 1; do KIVO_SANS_JSPI=$$jspi $(MAKE) --no-print-directory test-page || exit 1; done; fi; fi

# The browser suites, on the build the page takes (KIVO_SANS_JSPI=1: its Asyncify one).
.PHONY: test-page
test-page:
	node web/test/browser.mjs $(BUILD_WEB)/playground.png $(BUILD)/kivo $(BUILD)/tests/libfake_clock.so
	node web/test/stepper.mjs
	node web/test/exercises.mjs
	node web/test/page.mjs $(BUILD)/kivo
	KIVO_BUILD_WEB=$(BUILD_WEB) node web/test/cours.mjs
	node web/test/handin.mjs $(BUILD)/kivo
	node web/test/class-page.mjs $(BUILD)/kivo
