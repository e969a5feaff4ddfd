# Fails when LINKS, the QtGui and QtWidgets entries the build found among the core library's link
# libraries, is not empty.
if(LINKS)
  message(FATAL_ERROR "lumenrake_core links a display module: ${LINKS}")
endif()
message(STATUS "lumenrake_core links neither QtGui nor QtWidgets")
