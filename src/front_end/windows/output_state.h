// What an output_file keeps on Windows beside its stream: nothing, the
// stream's handle is the new file's (windows/output_file.cpp).
#pragma once

struct output_state {};
