# `cmake --graphviz=layers.dot .` in a build tree draws the library graph the
# CMakeLists state: our libraries and programs, without vendors, tests and
# benchmarks. `dot -Tsvg layers.dot -o layers.svg` renders it.
set(GRAPHVIZ_GRAPH_NAME "corvantis")
set(GRAPHVIZ_EXTERNAL_LIBS FALSE)
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
set(GRAPHVIZ_IGNORE_TARGETS ".*_tests$" ".*_testing$" ".*_bench$" "router_fuzz" "mqtt_fuzz" "sync_packets_fuzz" "metagame_responder"
    "protocol_descriptor_lookup")
