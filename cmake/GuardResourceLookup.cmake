# The generated resource table compares a null name with strcmp and crashes;
# a null name must simply find nothing. Patches the generated file in place.
file(READ "${FILE}" source)
set(unguarded "if (strcmp (namedResourceList[i], resourceNameUTF8) == 0)")
set(guarded "if (resourceNameUTF8 != nullptr && strcmp (namedResourceList[i], resourceNameUTF8) == 0)")
string(FIND "${source}" "${guarded}" already)
if(already EQUAL -1)
    string(FIND "${source}" "${unguarded}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "resource lookup not found in ${FILE}")
    endif()
    string(REPLACE "${unguarded}" "${guarded}" source "${source}")
    file(WRITE "${FILE}" "${source}")
endif()
