// The form description reader, applying any text to a form on the headless backend.

#include "tests/fuzz/fuzz_application.h"
#include "tests/support/stand_in_form.h"
#include "toolkit/exception.h"
#include "toolkit/form_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    test_support::TStandInForm form(&fuzz::Application());
    try {
        ReadForm(form, "FUZZ", { data, size });
    } catch (const Exception&) {
    }
    return 0;
}
