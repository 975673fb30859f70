# Every library the project links comes from Debian 12 packages (scripts/install-deps).
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network DBus)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)

pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavutil libswscale libswresample)
pkg_check_modules(MEDIAINFO REQUIRED IMPORTED_TARGET libmediainfo)
pkg_check_modules(GSF REQUIRED IMPORTED_TARGET libgsf-1)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(OPENCC REQUIRED IMPORTED_TARGET opencc)

if(ZR_TESTS)
  find_package(GTest REQUIRED)
  # Widget tests drive the real windows with QTest's mouse and key events.
  find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
  include(GoogleTest)
  # The window placement tests read the window manager's frames from the X server.
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
  # Runs the tests of what FFmpeg writes into our buffers (zr_memcheck_test).
  find_program(VALGRIND_PROGRAM valgrind REQUIRED)
endif()
if(ZR_BENCH)
  find_package(benchmark REQUIRED)
endif()
