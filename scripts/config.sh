# The CMake options of the normal build in build/, shared by scripts/main.sh and scripts/test.sh
# so that neither reconfigures (and so rebuilds) the other's tree. Sourced, not run.
normal_options=(-DVORTANE_WERROR=ON -DVORTANE_BUILD_TESTS=ON -DVORTANE_BUILD_BENCH=ON)
