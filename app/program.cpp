#include "app/program.h"

#include "toolkit/application.h"
#include "toolkit/exception.h"

int RunProgram(TApplication& application, const std::function<void(TApplication&)>& create_forms)
{
    try {
        application.Initialize();
        create_forms(application);
        application.Run();
        return 0;
    } catch (const Exception& error) {
        application.ShowException(error);
    } catch (...) {
        try {
            throw Exception("");
        } catch (const Exception& error) {
            application.ShowException(error);
        }
    }
    return 1;
}
