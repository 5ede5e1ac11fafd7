// Marks an entry point of a vector pass. The 32-bit Windows stack is kept only
// 4-byte aligned, and the vectors a pass keeps on the stack need 16, 32 or 64
// bytes: the entry point aligns the stack itself.
#pragma once

#define AlignsStackForVectors __attribute__((force_align_arg_pointer))
