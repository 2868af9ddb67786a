/* Reads the version resource of a file next to this program, as installers and the file's
 * properties do, and compares it with the release version the build and the header give.
 * Usage: version_resource FILE VERSION ORIGINAL_NAME; exit status 0 when everything matches. */
#include <stdio.h>
#include <string.h>

#include "kelvo_preview.h"

/* Expect counts failures here and carries on, so one run lists each mismatch; main turns the count
   into the exit status at the end. */
static int failures = 0;

static void Expect(int ok, const char *what, const char *detail)
{
    printf("%s: %s (%s)\n", ok ? "ok" : "FAILED", what, detail);
    if (!ok)
        failures++;
}

/* Looks a name up in the string table for language 0409 and code page 04B0, US English in Unicode.
   The result points into info, so it lasts as long as that buffer. A string that is not found
   comes back empty, so callers can hand it to strcmp without a null check. */
static const char *StringValue(void *info, const char *name)
{
    char path[128];
    void *value = NULL;
    UINT length = 0;
    snprintf(path, sizeof path, "\\StringFileInfo\\040904B0\\%s", name);
    if (!VerQueryValueA(info, path, &value, &length) || !value)
        return "";
    return (const char *)value;
}

/* A fixed version, its two double words, as the four numbers a file's properties show. */
static void VersionText(char *text, size_t size, DWORD ms, DWORD ls)
{
    snprintf(text, size, "%lu.%lu.%lu.%lu", (unsigned long)HIWORD(ms), (unsigned long)LOWORD(ms),
             (unsigned long)HIWORD(ls), (unsigned long)LOWORD(ls));
}

int main(int argc, char **argv)
{
    /* The fixed information and the strings found later are pointers into this buffer, so nothing
       has to be freed. */
    static char info[16384];
    char path[MAX_PATH], expected[64], fixedText[64];
    VS_FIXEDFILEINFO *fixed = NULL;
    UINT length = 0;
    DWORD size, handle = 0;
    unsigned major = 0, minor = 0, patch = 0;
    char *slash;
    if (argc != 4 || sscanf(argv[2], "%u.%u.%u", &major, &minor, &patch) != 3) {
        fprintf(stderr, "usage: version_resource FILE MAJOR.MINOR.PATCH ORIGINAL_NAME\n");
        return 2;
    }
    /* The tested file is looked for in this program's own folder, whatever the current directory
       is: the program's full path is taken and its last part overwritten. */
    GetModuleFileNameA(NULL, path, sizeof path);
    slash = strrchr(path, '\\');
    slash = slash ? slash + 1 : path;
    /* The room left after the folder includes the terminator, hence the >=. With a folder of 20
       characters and MAX_PATH at 260, a name may have at most 239. */
    if (strlen(argv[1]) >= sizeof path - (size_t)(slash - path)) {
        fprintf(stderr, "version_resource: %s: name too long\n", argv[1]);
        return 2;
    }
    snprintf(slash, sizeof path - (size_t)(slash - path), "%s", argv[1]);

    size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0 || size > sizeof info || !GetFileVersionInfoA(path, 0, sizeof info, info)) {
        printf("FAILED: %s has no version resource\n", path);
        return 1;
    }
    /* The path "\\" names the root block, which holds the binary version numbers rather than the
       strings. */
    if (!VerQueryValueA(info, "\\", (void **)&fixed, &length) || length < sizeof *fixed) {
        printf("FAILED: %s has no fixed file information\n", path);
        return 1;
    }
    snprintf(expected, sizeof expected, "%u.%u.%u.0", major, minor, patch);
    VersionText(fixedText, sizeof fixedText, fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    Expect(strcmp(fixedText, expected) == 0, "fixed file version", fixedText);
    VersionText(fixedText, sizeof fixedText, fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    Expect(strcmp(fixedText, expected) == 0, "fixed product version", fixedText);
    Expect(strcmp(StringValue(info, "FileVersion"), argv[2]) == 0, "FileVersion",
           StringValue(info, "FileVersion"));
    Expect(strcmp(StringValue(info, "ProductVersion"), argv[2]) == 0, "ProductVersion",
           StringValue(info, "ProductVersion"));
    Expect(strcmp(KELVO_RELEASE_STRING, argv[2]) == 0, "the header's release string",
           KELVO_RELEASE_STRING);
    Expect(strcmp(StringValue(info, "OriginalFilename"), argv[3]) == 0, "OriginalFilename",
           StringValue(info, "OriginalFilename"));
    Expect(strcmp(StringValue(info, "ProductName"), "Kelvo Preview") == 0, "ProductName",
           StringValue(info, "ProductName"));
    Expect(strcmp(StringValue(info, "CompanyName"), "The Kelvo Preview authors") == 0,
           "CompanyName", StringValue(info, "CompanyName"));
    Expect(strstr(StringValue(info, "LegalCopyright"), "MIT") != NULL &&
               strstr(StringValue(info, "LegalCopyright"), "2026") != NULL,
           "LegalCopyright names the licence", StringValue(info, "LegalCopyright"));
    Expect(StringValue(info, "FileDescription")[0] != '\0', "FileDescription",
           StringValue(info, "FileDescription"));
    return failures == 0 ? 0 : 1;
}
