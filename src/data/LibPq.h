/*
 * Declares a table of pointers to the libpq functions, built from one macro list.
 * DIKLAT_LIBPQ_FUNCTIONS(F) applies F to each name: here that makes the members of LibPq, and in
 * the loader it makes one symbol lookup per member, so the two cannot drift apart. Callers fetch
 * the table with libpq() and call through it, as in libpq().PQfinish(connection). The loader
 * treats one absent function as a failure of the whole table, so adding a name to the list also
 * raises what the installed library must offer.
 */
#pragma once

#include <libpq-fe.h>

// libpq, loaded the first time a server is connected to, so that the program starts without it
// when its records are in a file (most offices). Only the PostgreSQL engine uses it.
#define DIKLAT_LIBPQ_FUNCTIONS(F)                                                                                      \
    F(PQbackendPID)                                                                                                    \
    F(PQclear)                                                                                                         \
    F(PQconnectdbParams)                                                                                               \
    F(PQconnectionNeedsPassword)                                                                                       \
    F(PQconnectionUsedPassword)                                                                                        \
    F(PQconnectPoll)                                                                                                   \
    F(PQconnectStartParams)                                                                                            \
    F(PQconninfoFree)                                                                                                  \
    F(PQconninfoParse)                                                                                                 \
    F(PQconsumeInput)                                                                                                  \
    F(PQenterPipelineMode)                                                                                             \
    F(PQerrorMessage)                                                                                                  \
    F(PQexitPipelineMode)                                                                                              \
    F(PQfinish)                                                                                                        \
    F(PQflush)                                                                                                         \
    F(PQfreemem)                                                                                                       \
    F(PQgetisnull)                                                                                                     \
    F(PQgetlength)                                                                                                     \
    F(PQgetResult)                                                                                                     \
    F(PQgetvalue)                                                                                                      \
    F(PQisBusy)                                                                                                        \
    F(PQnotifies)                                                                                                      \
    F(PQntuples)                                                                                                       \
    F(PQpipelineSync)                                                                                                  \
    F(PQputCopyData)                                                                                                   \
    F(PQputCopyEnd)                                                                                                    \
    F(PQresultErrorField)                                                                                              \
    F(PQresultErrorMessage)                                                                                            \
    F(PQresultStatus)                                                                                                  \
    F(PQsendPrepare)                                                                                                   \
    F(PQsendQueryParams)                                                                                               \
    F(PQsendQueryPrepared)                                                                                             \
    F(PQsetNoticeProcessor)                                                                                            \
    F(PQsetnonblocking)                                                                                                \
    F(PQsocket)                                                                                                        \
    F(PQstatus)                                                                                                        \
    F(PQtransactionStatus)

// Holds one pointer per listed function, null until the loader fills it. A table obtained from
// libpq() is complete, because that call throws when the library or a function is absent, so its
// members need no null test. A LibPq created directly has only null pointers and must not be
// called through. The library is not closed after a successful load, and the table is a static
// object, so the reference may be kept while the program runs.
struct LibPq {
// NOLINTNEXTLINE(bugprone-macro-parentheses): a declaration, not an expression
#define DIKLAT_LIBPQ_MEMBER(name) decltype(&::name) name = nullptr;
    // For PQfinish this yields a member named PQfinish of type void (*)(PGconn*), set to nullptr.
    // The leading :: makes decltype refer to the function declared in libpq-fe.h and not to the
    // member of the same name. Taking the type from that header lets the compiler check the
    // arguments of calls made through the pointer. decltype does not evaluate its operand, so
    // naming the function here creates no link-time need for the library.
    DIKLAT_LIBPQ_FUNCTIONS(DIKLAT_LIBPQ_MEMBER)
#undef DIKLAT_LIBPQ_MEMBER
};

// The library's functions, loaded on the first call. Throws DataError, naming the library and the
// package that brings it, when it is missing or lacks one of them.
const LibPq& libpq();
