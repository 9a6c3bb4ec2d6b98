# The binding editor's scenarios over the preview library, on a display of their own. Without a
# window manager Qt moves the keyboard focus itself, so the floating window's key capture can be
# checked.
orvanel_add_selftest(selftest_input_overlay XVFB SCREEN 1920x1200x24 ARGS --preview --input-overlay-smoke-test
    TIMEOUT 40)
