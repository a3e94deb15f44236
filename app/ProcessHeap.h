#pragma once

// Gives the memory the program has freed back to the system. The C library
// keeps freed memory for later allocations: after a long query result is
// replaced by a short one, the program would otherwise stay as large as the
// long one made it.
void ReturnFreedMemory();
