/* A recursive folder walk over the File Manager references, in the manner of the MoreFilesX
 * sample library: FSIterateContainer reports every item below a folder to a filter routine.
 *
 * Each folder is listed in sorted order (by the bytes of the items' UTF-8 names), so the order
 * of the walk does not depend on the file system. A folder is reported first and walked right
 * after (depth first). A symbolic link to a folder is reported, with the directory flag, but not
 * walked, and no folder is walked twice (a bind mount or a hard-linked folder cannot make the
 * walk endless). Items whose path does not fit a reference are skipped. */
#pragma once

#include <Toolbox/Files.h>

PDE_EXTERN_C_BEGIN

/* Called once for every item. containerChanged is always false (the listing is taken whole
 * before it is reported); currentLevel is 1 for the items directly inside the container, 2 one
 * folder further down and so on. catalogInfo holds the fields whichInfo asked for (with
 * kTBCatInfoNodeKind the directory flag alone, the cheapest way to tell files from folders);
 * fileSpec is NULL unless wantFSSpec, name NULL unless wantName. Returning true ends the walk. */
typedef Boolean (*IterateContainerFilterProcPtr)(Boolean containerChanged, ItemCount currentLevel,
                                                 const FSCatalogInfo* catalogInfo, const FSRef* ref,
                                                 const FSSpec* fileSpec, const HFSUniStr255* name, void* yourDataPtr);

/* Walks the folder container: every item at most maxLevels levels down (0: no limit), each
 * reported to iterateFilter with yourDataPtr. noErr when the walk ended (the tree was exhausted
 * or the filter stopped it); paramErr for a NULL container or filter; the status of opening the
 * container itself (fnfErr, permErr, ...) when it cannot be listed. A folder further down that
 * cannot be listed is reported and not walked; memFullErr ends the walk. */
PDE_EXPORT OSErr FSIterateContainer(const FSRef* container, ItemCount maxLevels, FSCatalogInfoBitmap whichInfo,
                                    Boolean wantFSSpec, Boolean wantName, IterateContainerFilterProcPtr iterateFilter,
                                    void* yourDataPtr);

PDE_EXTERN_C_END
