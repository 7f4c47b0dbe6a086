# The facts the page shares with the program, each written once in a JSON
# file beside the code that uses it, and declared for C++ in a generated
# header: the handheld's buttons and screen, the cartridge image's size and
# the picture switch's bit beside the buttons.
orvalis_json_facts(${PROJECT_SOURCE_DIR}/hw/handheld.json hw/handheld_facts.h)
orvalis_json_facts(${PROJECT_SOURCE_DIR}/rom/cartridge.json rom/cartridge_facts.h)
orvalis_json_facts(${PROJECT_SOURCE_DIR}/platform/seam.json platform/seam_facts.h)
