# The systems and window-system backends the tree has, each a folder of its own: os/<system>/
# and platform/<backend>/. Read by the build, the tests' suffix rule and the layering test.
set(LUMIVEL_SYSTEMS linux win32)
set(LUMIVEL_BACKENDS x11 win32 null)
