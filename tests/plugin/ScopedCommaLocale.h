#pragma once

#include <clocale>
#include <locale>
#include <string>

struct CommaDecimalPoint : public std::numpunct<char>
{
    char do_decimal_point() const override   { return ','; }
};

/** Makes the process's C++ locale, and its C locale where a German one is installed, use a
    decimal comma, as a host running in such a locale would; restores both afterwards. */
struct ScopedCommaLocale
{
    ScopedCommaLocale()
        : previousGlobal (std::locale::global (std::locale (std::locale::classic(), new CommaDecimalPoint))),
          previousNumeric (std::setlocale (LC_NUMERIC, nullptr))
    {
        for (const auto* name : { "de_DE.UTF-8", "de_DE.utf8", "de_DE" })
            if (std::setlocale (LC_NUMERIC, name) != nullptr)
                break;
    }

    ~ScopedCommaLocale()
    {
        std::setlocale (LC_NUMERIC, previousNumeric.c_str());
        std::locale::global (previousGlobal);
    }

    std::locale previousGlobal;
    std::string previousNumeric;
};
