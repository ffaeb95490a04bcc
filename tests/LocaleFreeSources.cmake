# cmake -DSOURCE_DIR=... -P LocaleFreeSources.cmake: fails when the program's sources read or write
# numbers through the C library's locale. On a desktop set to Indonesian strtod reads "0.875" as 0
# and printf writes "0,875"; the program uses std::from_chars / std::to_chars and QLocale::c()
# (QString::number, QString::toDouble) instead, and names QLocale(QLocale::Indonesian) where a clerk
# reads the number.
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
set(calls "strtod|strtof|strtold|atof|stod|stof|stold|sscanf|fscanf|setlocale|localeconv")
set(found "")
foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "(^|[^A-Za-z0-9_])(${calls})[ ]*\\(|std::locale|QLocale::system")
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
        string(APPEND found "\n  ${shown}: ${line}")
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "numbers through the C library's locale:${found}")
endif()
