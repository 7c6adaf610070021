# The two commands that matter: `make demo` and `make test`. Both install what
# is missing first (Debian 12, as root; as another user they only check, and
# `make setup` as root installs), then configure and build what they need.
.PHONY: all setup native native-asan win64 win32 build test demo clean

JOBS ?= $(shell nproc)

all: build

setup:
	@sh scripts/setup.sh

# The preset's configure runs every time (it takes a few seconds when nothing
# changed), so an edited preset or toolchain file takes effect without a
# make clean. Only its warnings and errors are shown.
native native-asan win64 win32: %: setup
	@cmake --preset $@ >/dev/null
	cmake --build build/$@ -j $(JOBS)

build: native native-asan win64 win32

# Native tests (plain and under sanitizers), then the Windows and end-to-end
# tests under Wine. Every suite runs even when an earlier one failed; the exit
# status is non-zero when any failed.
test: build
	@rc=0; \
	echo "== native tests"; ctest --test-dir build/native --output-on-failure -j $(JOBS) || rc=1; \
	echo "== native tests under ASan+UBSan+LSan, fuzz smoke runs"; ctest --test-dir build/native-asan --output-on-failure -j $(JOBS) || rc=1; \
	echo "== i686 release build"; sh scripts/check-release.sh build/win32/bin/Lookfar.exe build/win32/bin/Wirestep.exe || rc=1; \
	echo "== Windows and end-to-end tests under Wine"; ctest --test-dir build/win64 --output-on-failure || rc=1; \
	exit $$rc

demo: win64
	@sh demo/run-demo.sh $(FORMAT)

clean:
	rm -rf build
