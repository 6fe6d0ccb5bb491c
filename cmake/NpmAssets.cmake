# The npm assets (Monaco and the icon set) are installed into the build tree by the build,
# pinned by the committed package-lock.json; nothing from node_modules is committed.
set(OBRE_NPM_DIR ${PROJECT_BINARY_DIR}/npm)
set(OBRE_NPM_STAMP ${OBRE_NPM_DIR}/node_modules/.obre-stamp)
set(OBRE_ICONS_RCC ${PROJECT_BINARY_DIR}/obre-icons.rcc)

find_program(NPM_PROGRAM npm REQUIRED)

add_custom_command(
  OUTPUT ${OBRE_NPM_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OBRE_NPM_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
          ${PROJECT_SOURCE_DIR}/package.json ${PROJECT_SOURCE_DIR}/package-lock.json ${OBRE_NPM_DIR}
  COMMAND ${NPM_PROGRAM} ci --prefix ${OBRE_NPM_DIR} --no-audit --no-fund --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E touch ${OBRE_NPM_STAMP}
  DEPENDS ${PROJECT_SOURCE_DIR}/package.json ${PROJECT_SOURCE_DIR}/package-lock.json
  COMMENT "Installing npm assets"
  VERBATIM)

# The icon set goes into an external binary resource loaded at start, so the
# 1,500 SVG files never pass through the compiler.
add_custom_command(
  OUTPUT ${OBRE_ICONS_RCC}
  COMMAND ${CMAKE_COMMAND}
          -DICON_DIR=${OBRE_NPM_DIR}/node_modules/@phosphor-icons/core/assets/regular
          -DQRC=${PROJECT_BINARY_DIR}/obre-icons.qrc
          -P ${PROJECT_SOURCE_DIR}/cmake/IconsQrc.cmake
  COMMAND Qt6::rcc --binary -o ${OBRE_ICONS_RCC} ${PROJECT_BINARY_DIR}/obre-icons.qrc
  DEPENDS ${OBRE_NPM_STAMP} ${PROJECT_SOURCE_DIR}/cmake/IconsQrc.cmake
  COMMENT "Packing the icon set"
  VERBATIM)

add_custom_target(obre_assets ALL DEPENDS ${OBRE_NPM_STAMP} ${OBRE_ICONS_RCC})
