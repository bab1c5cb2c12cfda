# SPDX-License-Identifier: GPL-3.0-or-later
# Makes one manual page from the program's own --help and --version with help2man, then
# gzips it as Debian wants. valkoran-cli's page also takes the output of `help send`, so
# the parameter list in the page is the one the program prints.
#   cmake -DHELP2MAN=... -DBIN=dir -DPROGRAM=name -DSUMMARY=text -DVERSION=x.y.z
#         -DINCLUDE=file.h2m -DOUT=dir -P man.cmake
foreach(var HELP2MAN BIN PROGRAM SUMMARY VERSION INCLUDE OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "man.cmake: ${var} not given")
  endif()
endforeach()

file(MAKE_DIRECTORY ${OUT})
set(includes -i ${INCLUDE})
set(version_args)

if(PROGRAM STREQUAL "valkoran-cli")
  execute_process(COMMAND ${BIN}/valkoran-cli help send OUTPUT_VARIABLE send RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "valkoran-cli help send failed (${rc})")
  endif()
  # As it is printed: no filling, each line protected from roff's control characters.
  string(REPLACE "\\" "\\e" send "${send}")
  string(REGEX REPLACE "\n$" "" send "${send}")
  string(REPLACE "\n" "\n\\&" send "${send}")
  file(WRITE ${OUT}/valkoran-cli-send.h2m "[THE SEND COMMAND]\n.nf\n\\&${send}\n.fi\n")
  list(APPEND includes -i ${OUT}/valkoran-cli-send.h2m)
elseif(PROGRAM STREQUAL "esc-sim")
  # The simulator has no --version of its own; it is the package's.
  set(version_args "--version-string=esc-sim ${VERSION}")
endif()

# Run by its bare name so the page shows "valkoran", not the build path.
set(ENV{PATH} "${BIN}:$ENV{PATH}")
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 "--manual=User Commands"
          "--source=Valkoran ESC Link ${VERSION}" "--name=${SUMMARY}" ${includes} ${version_args}
          --output=${OUT}/${PROGRAM}.1 ${PROGRAM}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man ${PROGRAM} failed (${rc})")
endif()
execute_process(COMMAND gzip -9nf ${OUT}/${PROGRAM}.1 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip ${PROGRAM}.1 failed (${rc})")
endif()
