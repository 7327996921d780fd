/*
 * image.cc --
 *
 *	The image registry: image types per thread, named images (models) per
 *	application, the uses of an image by widgets (instances), the `image`
 *	command and the functions widgets draw and release images with.
 *
 *	Sections: types; models and their deletion; instances; the command.
 */

#include "image.h"

#include "../core/errors.h"
#include "../core/exit_handlers.h"
#include "../core/preserve.h"
#include "../core/script_guard.h"
#include "../core/window.h"
#include "../core/display.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

/* The registry's copy of a type: the caller's record, then our own link. */
struct ZqImageTypeCopy {
    Zq_ImageType type;
    ZqImageTypeCopy *nextPtr;
};

/*
 * A get procedure under way on an image of a model: a script the type runs
 * meanwhile may delete the image, whose type data then waits for the get.
 */
struct ImageGet {
    void *modelData;
    bool dropped; /* the image was deleted meanwhile */
    ImageGet *nextPtr;
};

struct ZqImageModel {
    const Zq_ImageType *typePtr; /* none while made, once deleted, while its type lets go */
    void *modelData;
    int width, height;
    Tcl_HashTable *tablePtr;
    Tcl_HashEntry *hPtr; /* none once the table is torn down */
    ZqImageInstance *instancePtr;
    int holds;		/* calls under way that use the model (ModelHold) */
    ImageGet *gets;	/* get procedures under way, innermost first */
    char deleted;	/* the name shows no image: deleted, or its making failed */
    Zq_Window *mainWin; /* preserved while the model exists */
};

struct ZqImageInstance {
    Zq_Window *win;
    Display *display;
    ZqImageModel *modelPtr;
    void *instanceData;
    Zq_ImageChangedProc *changeProc;
    void *widgetClientData;
    ZqImageInstance *nextPtr;
    ZqImageInstance *prevPtr;
    int holds;	   /* passes over the instances under way that hold this one */
    int draws;	   /* displays under way: its type frees the data only after them */
    char released; /* its widget let go: the record goes when no pass holds it */
};

namespace {

/*
 * A use's data whose type frees it at idle time (ZqFreeImageLater), or
 * earlier when the image goes; the model is held until then.
 */
struct LaterFree {
    ZqImageModel *model;
    const Zq_ImageType *type;
    void *data;
    Display *display;
    LaterFree *nextPtr;
};

struct ImageThreadData {
    ZqImageTypeCopy *types;
    int exitHandlerRegistered;
    LaterFree *laterFrees;
    int laterFlushScheduled;
};
Tcl_ThreadDataKey imageDataKey;

ImageThreadData *ThreadData()
{
    return static_cast<ImageThreadData *>(
	    Tcl_GetThreadData(&imageDataKey, sizeof(ImageThreadData)));
}

/* --- types ---------------------------------------------------------------- */

void FreeTypeCopies(void *)
{
    ImageThreadData *tsd = ThreadData();
    while (tsd->types) {
	ZqImageTypeCopy *next = tsd->types->nextPtr;
	Tcl_Free(tsd->types);
	tsd->types = next;
    }
    tsd->exitHandlerRegistered = 0;
}

const Zq_ImageType *FindType(const char *name)
{
    for (ZqImageTypeCopy *t = ThreadData()->types; t; t = t->nextPtr) {
	if (t->type.name[0] == name[0] && std::strcmp(t->type.name, name) == 0) {
	    return &t->type;
	}
    }
    return nullptr;
}

/* --- models and their deletion -------------------------------------------- */

/*
 * A model goes when nothing holds it: no image of a type, no widget using
 * its name, no call under way. A deleted image's model stays while widgets
 * use its name, so that an image made again under that name shows in them.
 */
void FreeIfUnused(ZqImageModel *m)
{
    if (m->holds > 0 || m->typePtr != nullptr || m->instancePtr != nullptr) {
	return;
    }
    if (m->hPtr != nullptr) {
	Tcl_DeleteHashEntry(m->hPtr);
    }
    Tcl_Release(m->mainWin);
    Tcl_Free(m);
}

/* Keeps a model for a scope in which its type's or its widgets' callbacks may run scripts. */
class ModelHold {
public:
    explicit ModelHold(ZqImageModel *m)
	: m_(m)
    {
	m_->holds++;
    }
    ~ModelHold()
    {
	if (--m_->holds == 0) {
	    FreeIfUnused(m_);
	}
    }
    ModelHold(const ModelHold &) = delete;
    ModelHold &operator=(const ModelHold &) = delete;

private:
    ZqImageModel *m_;
};

/*
 * Calls fn for each instance the model has now, skipping those whose
 * widget let go before their turn: a callback may run scripts that free
 * instances or add new ones.
 */
template <class Fn>
void ForEachInstance(ZqImageModel *m, Fn fn)
{
    std::vector<ZqImageInstance *> now;
    for (ZqImageInstance *i = m->instancePtr; i; i = i->nextPtr) {
	i->holds++;
	now.push_back(i);
    }
    for (ZqImageInstance *i : now) {
	if (!i->released) {
	    fn(i);
	}
    }
    for (ZqImageInstance *i : now) {
	if (--i->holds == 0 && i->released) {
	    Tcl_Free(i);
	}
    }
}

void FlushLaterFrees(void *);

/*
 * Runs the free procedures that wait for idle time: those of the model's
 * uses, or all for a null model. Each may run scripts that let go of more
 * uses, which this picks up too.
 */
void RunLaterFrees(ZqImageModel *m)
{
    ImageThreadData *tsd = ThreadData();
    for (;;) {
	LaterFree **link = &tsd->laterFrees;
	while (*link != nullptr && m != nullptr && (*link)->model != m) {
	    link = &(*link)->nextPtr;
	}
	LaterFree *f = *link;
	if (f == nullptr) {
	    break;
	}
	*link = f->nextPtr;
	ModelHold hold(f->model);
	f->model->holds--; /* the hold taken when the free was put off */
	f->type->freeProc(f->data, f->display);
	Tcl_Free(f);
    }
    /* Nothing left: no idle call waits (one made at the thread's end would outlive it). */
    if (tsd->laterFrees == nullptr && tsd->laterFlushScheduled) {
	tsd->laterFlushScheduled = 0;
	Tcl_CancelIdleCall(FlushLaterFrees, nullptr);
    }
}

void FlushLaterFrees(void *)
{
    ThreadData()->laterFlushScheduled = 0;
    RunLaterFrees(nullptr);
}

/* Tells the widgets that use the model of a change; their callbacks may run scripts. */
void NotifyInstances(ZqImageModel *m, int x, int y, int width, int height)
{
    ModelHold hold(m);
    ForEachInstance(m, [&](ZqImageInstance *i) {
	i->changeProc(i->widgetClientData, x, y, width, height, m->width, m->height);
    });
}

/* Whether a get procedure is under way on the type data. */
bool GetUnderWay(const ZqImageModel *m, const void *modelData)
{
    for (const ImageGet *g = m->gets; g; g = g->nextPtr) {
	if (g->modelData == modelData) {
	    return true;
	}
    }
    return false;
}

/*
 * Drops the model's image: the instances lose their data and hear of it,
 * then the type deletes its data, unless a get procedure is under way on
 * it (the last such get deletes it when it ends). Scripts may run from the
 * widgets' callbacks and from the type's procedures (its command's delete
 * traces), and may make a new image in the model meanwhile; the caller
 * holds the model.
 */
void EmptyModel(ZqImageModel *m)
{
    const Zq_ImageType *type = m->typePtr;
    void *data = m->modelData;
    if (type == nullptr) {
	return;
    }
    m->typePtr = nullptr;
    m->modelData = nullptr;
    ForEachInstance(m, [&](ZqImageInstance *i) {
	if (void *instanceData = i->instanceData) {
	    i->instanceData = nullptr;
	    type->freeProc(instanceData, i->display);
	}
    });
    RunLaterFrees(m);
    NotifyInstances(m, 0, 0, m->width, m->height);
    bool waits = false;
    for (ImageGet *g = m->gets; g; g = g->nextPtr) {
	if (g->modelData == data) {
	    g->dropped = true;
	    waits = true;
	}
    }
    if (!waits) {
	type->deleteProc(data);
    }
}

/*
 * Asks the model's image (the caller holds the model) for an instance for
 * the window. A script the type runs meanwhile may delete the image: the
 * instance is freed again then, the image's deletion finished, and the
 * answer is null.
 */
void *GetInstanceData(ZqImageModel *m, Zq_Window *win, Display *display)
{
    const Zq_ImageType *type = m->typePtr;
    ImageGet get{m->modelData, false, m->gets};
    m->gets = &get;
    void *data = type->getProc(win, get.modelData);
    m->gets = get.nextPtr;
    if (!get.dropped) {
	return data;
    }
    if (data != nullptr) {
	type->freeProc(data, display);
    }
    if (!GetUnderWay(m, get.modelData)) {
	type->deleteProc(get.modelData);
    }
    return nullptr;
}

/* Deletes the model's image; the model goes when nothing holds it. */
void DeleteModel(ZqImageModel *m)
{
    ModelHold hold(m);
    m->deleted = 1;
    EmptyModel(m);
}

ZqMainInfo *ApplicationOf(Tcl_Interp *interp)
{
    for (ZqMainInfo *m = ZqGetMainInfoList(); m; m = m->nextPtr) {
	if (m->interp == interp && m->winPtr != nullptr) {
	    return m;
	}
    }
    return nullptr;
}

/* A model of the application that exists and is not deleted, or NULL. */
ZqImageModel *LiveModel(ZqMainInfo *app, const char *name)
{
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&app->imageTable, name);
    if (entry == nullptr) {
	return nullptr;
    }
    auto *m = static_cast<ZqImageModel *>(Tcl_GetHashValue(entry));
    return m->deleted ? nullptr : m;
}

void NoSuchImage(Tcl_Interp *interp, const char *name)
{
    ZqSetError(interp, {"ZQ", "LOOKUP", "IMAGE", name}, "image \"%s\" does not exist", name);
}

/* --- the command ----------------------------------------------------------- */

/* Whether a name is the widget command of the application's main window. */
bool NamesMainWindow(Tcl_Interp *interp, Zq_Window *mainWin, const char *name)
{
    return ZqToplevelWindowForCommand(interp, name) == mainWin;
}

std::string GenerateName(Tcl_Interp *interp, Zq_Window *mainWin)
{
    Tcl_CmdInfo info;
    std::string name;
    do {
	name = "image" + std::to_string(++mainWin->dispPtr->imageSerial);
    } while (Tcl_GetCommandInfo(interp, name.c_str(), &info));
    return name;
}

ZqImageModel *NewModel(ZqMainInfo *app, Tcl_HashEntry *entry)
{
    auto *m = static_cast<ZqImageModel *>(Tcl_Alloc(sizeof(ZqImageModel)));
    std::memset(m, 0, sizeof(ZqImageModel));
    m->width = m->height = 1;
    m->tablePtr = &app->imageTable;
    m->hPtr = entry;
    m->mainWin = app->winPtr;
    Tcl_Preserve(m->mainWin);
    Tcl_SetHashValue(entry, m);
    return m;
}

/* Whether the application's images were taken down (its last window went). */
bool ApplicationGone(const ZqImageModel *m)
{
    return m->hPtr == nullptr;
}

int ApplicationGoneError(Tcl_Interp *interp, const std::string &name)
{
    ZqSetError(interp, {"ZQ", "APPLICATION_GONE"},
	    "the application was destroyed while image \"%s\" was made", name.c_str());
    return TCL_ERROR;
}

/*
 * Makes the type's image in the model, which its caller holds. Scripts run
 * from the replaced image's deletion and from the type's procedure (its
 * command made over a name with delete traces); an image deleted or made
 * anew under the name meanwhile makes this one fail, and is left as it is.
 */
int MakeImage(Tcl_Interp *interp, ZqImageModel *m, const Zq_ImageType *type,
	const std::string &name, Tcl_Size objc, Tcl_Obj *const objv[])
{
    while (m->typePtr != nullptr && !ApplicationGone(m)) {
	EmptyModel(m);
    }
    if (ApplicationGone(m)) {
	return ApplicationGoneError(interp, name);
    }
    m->deleted = 0;
    void *modelData = nullptr;
    if (type->createProc(interp, name.c_str(), objc, objv, type, m, &modelData) != TCL_OK) {
	if (m->typePtr == nullptr) {
	    m->deleted = 1;
	}
	return TCL_ERROR;
    }
    if (m->deleted || m->typePtr != nullptr || ApplicationGone(m)) {
	bool gone = ApplicationGone(m);
	type->deleteProc(modelData);
	if (gone) {
	    return ApplicationGoneError(interp, name);
	}
	ZqSetError(interp, {"ZQ", "IMAGE", "DELETED", name.c_str()},
		"image \"%s\" was deleted or replaced while it was made", name.c_str());
	return TCL_ERROR;
    }
    m->typePtr = type;
    m->modelData = modelData;
    /* Each widget using the name gets the new image, unless a script run
     * by one of them deleted or replaced it before the widget's turn. */
    ForEachInstance(m, [m](ZqImageInstance *i) {
	if (m->typePtr == nullptr || i->instanceData != nullptr) {
	    return;
	}
	/* Null when the image went meanwhile: an image made anew then gave the use its data. */
	void *data = GetInstanceData(m, i->win, i->display);
	if (data != nullptr && i->released) {
	    m->typePtr->freeProc(data, i->display); /* its widget let go meanwhile */
	} else if (data != nullptr) {
	    i->instanceData = data;
	}
    });
    return TCL_OK;
}

int CreateSubcommand(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "type ?name? ?-option value ...?");
	return TCL_ERROR;
    }
    const char *typeName = Tcl_GetString(objv[2]);
    const Zq_ImageType *type = FindType(typeName);
    if (type == nullptr) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "IMAGE_TYPE", typeName},
		"image type \"%s\" does not exist", typeName);
	return TCL_ERROR;
    }
    std::string name;
    Tcl_Size first = 3;
    if (objc == 3 || Tcl_GetString(objv[3])[0] == '-') {
	name = GenerateName(interp, mainWin);
    } else {
	name = Tcl_GetString(objv[3]);
	first = 4;
	if (NamesMainWindow(interp, mainWin, name.c_str())) {
	    ZqSetError(interp, {"ZQ", "IMAGE", "SMASH_MAIN"},
		    "images may not be named the same as the main window");
	    return TCL_ERROR;
	}
    }
    ZqMainInfo *app = mainWin->mainPtr;
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&app->imageTable, name.c_str(), &isNew);
    ZqImageModel *m = isNew ? NewModel(app, entry)
			    : static_cast<ZqImageModel *>(Tcl_GetHashValue(entry));
    ModelHold hold(m);
    if (MakeImage(interp, m, type, name, objc - first, objv + first) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(name.c_str(), -1));
    return TCL_OK;
}

/* Deletes the images named; a script run by a deletion may take the application down. */
int DeleteSubcommand(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    for (Tcl_Size i = 2; i < objc && mainWin->mainPtr != nullptr; i++) {
	const char *name = Tcl_GetString(objv[i]);
	ZqImageModel *m = LiveModel(mainWin->mainPtr, name);
	if (m == nullptr) {
	    NoSuchImage(interp, name);
	    return TCL_ERROR;
	}
	DeleteModel(m);
    }
    return TCL_OK;
}

int NamesSubcommand(ZqMainInfo *app, Tcl_Interp *interp)
{
    Tcl_Obj *list = Tcl_NewObj();
    Tcl_HashSearch search;
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(&app->imageTable, &search); e;
	    e = Tcl_NextHashEntry(&search)) {
	auto *m = static_cast<ZqImageModel *>(Tcl_GetHashValue(e));
	if (!m->deleted) {
	    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(static_cast<const char *>(Tcl_GetHashKey(&app->imageTable, e)), -1));
	}
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int TypesSubcommand(Tcl_Interp *interp)
{
    Tcl_Obj *list = Tcl_NewObj();
    for (ZqImageTypeCopy *t = ThreadData()->types; t; t = t->nextPtr) {
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(t->type.name, -1));
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

enum ImageOption {
    kCreate,
    kDelete,
    kHeight,
    kInuse,
    kNames,
    kType,
    kTypes,
    kWidth
};
const char *const imageOptions[] = {
	"create", "delete", "height", "inuse", "names", "type", "types", "width", nullptr};
static_assert(std::size(imageOptions) == kWidth + 2, "one name per subcommand");

/* height, inuse, type and width: one fact about one image. */
int QuerySubcommand(ZqMainInfo *app, Tcl_Interp *interp, int index, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "name");
	return TCL_ERROR;
    }
    const char *name = Tcl_GetString(objv[2]);
    ZqImageModel *m = LiveModel(app, name);
    if (m == nullptr) {
	NoSuchImage(interp, name);
	return TCL_ERROR;
    }
    switch (index) {
    case kHeight:
	Tcl_SetObjResult(interp, Tcl_NewIntObj(m->height));
	break;
    case kWidth:
	Tcl_SetObjResult(interp, Tcl_NewIntObj(m->width));
	break;
    case kInuse:
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(m->typePtr && m->instancePtr));
	break;
    case kType:
	if (m->typePtr) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(m->typePtr->name, -1));
	}
	break;
    default:
	Tcl_Panic("can't happen");
    }
    return TCL_OK;
}

} // namespace

extern "C" {

void Zq_CreateImageType(const Zq_ImageType *typePtr)
{
    ImageThreadData *tsd = ThreadData();
    if (!tsd->exitHandlerRegistered) {
	tsd->exitHandlerRegistered = 1;
	/* On the library's own exit list, registered before the windows' clean-up,
	 * so the types outlive every widget and image that uses them. */
	ZqCreateThreadExitHandler(FreeTypeCopies, nullptr);
    }
    auto *copy = static_cast<ZqImageTypeCopy *>(Tcl_Alloc(sizeof(ZqImageTypeCopy)));
    copy->type = *typePtr;
    copy->nextPtr = tsd->types;
    tsd->types = copy;
}

int ZqImageCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *mainWin = static_cast<Zq_Window *>(clientData);
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "option ?args?");
	return TCL_ERROR;
    }
    int index;
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], imageOptions, sizeof(char *),
		"option", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    ZqMainInfo *app = mainWin->mainPtr;
    /* Held for the scripts that making or deleting an image may run. */
    ZqPreserved holdMain(mainWin);
    switch (index) {
    case kCreate:
	return CreateSubcommand(mainWin, interp, objc, objv);
    case kDelete:
	return DeleteSubcommand(mainWin, interp, objc, objv);
    case kNames:
    case kTypes:
	if (objc != 2) {
	    Tcl_WrongNumArgs(interp, 2, objv, nullptr);
	    return TCL_ERROR;
	}
	return index == kNames ? NamesSubcommand(app, interp) : TypesSubcommand(interp);
    default:
	return QuerySubcommand(app, interp, index, objc, objv);
    }
}

/* --- instances ------------------------------------------------------------- */

/*
 * A use of the named image by the window's widget, told of changes through
 * changeProc. Making the type's data may tell the other widgets of a
 * change (and so run scripts), so the model and the window are held
 * meanwhile.
 */
Zq_Image Zq_GetImage(Tcl_Interp *interp, Zq_Window *win, const char *name,
	Zq_ImageChangedProc *changeProc, void *clientData)
{
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&win->mainPtr->imageTable, name);
    auto *m = entry ? static_cast<ZqImageModel *>(Tcl_GetHashValue(entry)) : nullptr;
    if (m == nullptr || m->typePtr == nullptr || m->deleted) {
	NoSuchImage(interp, name);
	return nullptr;
    }
    ModelHold hold(m);
    ZqPreserved keepWin(win);
    /* Null when a script run meanwhile deleted the image: the use waits for a new one. */
    void *data = GetInstanceData(m, win, win->display);
    auto *i = static_cast<ZqImageInstance *>(Tcl_Alloc(sizeof(ZqImageInstance)));
    std::memset(i, 0, sizeof(ZqImageInstance));
    /* The use may outlive its window (a text peer's embedded image stays
     * with the text): the record stays readable until the use goes. */
    Tcl_Preserve(win);
    i->win = win;
    i->display = win->display;
    i->modelPtr = m;
    i->instanceData = data;
    i->changeProc = changeProc;
    i->widgetClientData = clientData;
    i->nextPtr = m->instancePtr;
    if (m->instancePtr) {
	m->instancePtr->prevPtr = i;
    }
    m->instancePtr = i;
    return i;
}

namespace {

/* What the type still has to free of a use taken out of its list. */
struct UnlinkedUse {
    const Zq_ImageType *type;
    void *data;
    Display *display;
    bool Owed() const { return type != nullptr && data != nullptr; }
};

/*
 * Takes the use out of its model's list and frees it (or leaves it to the
 * pass over the instances that holds it); returns what the type still has
 * to free. The caller holds the model.
 */
UnlinkedUse UnlinkUse(Zq_Image image)
{
    ZqImageModel *m = image->modelPtr;
    UnlinkedUse use{m->typePtr, image->instanceData, image->display};
    image->instanceData = nullptr;
    if (image->prevPtr) {
	image->prevPtr->nextPtr = image->nextPtr;
    } else {
	m->instancePtr = image->nextPtr;
    }
    if (image->nextPtr) {
	image->nextPtr->prevPtr = image->prevPtr;
    }
    Tcl_Release(image->win);
    if (image->holds > 0) {
	image->released = 1;
    } else {
	Tcl_Free(image);
    }
    return use;
}

} // namespace

/*
 * The widget lets go of its use; the model goes with its last use if it
 * holds no image. The type frees the use's data last, once the use is
 * gone: a script it runs finds nothing of it. A use let go by a script its
 * own display runs keeps its data until idle time: the display still uses it.
 */
void Zq_FreeImage(Zq_Image image)
{
    if (image->draws > 0) {
	ZqFreeImageLater(image);
	return;
    }
    ModelHold hold(image->modelPtr);
    UnlinkedUse use = UnlinkUse(image);
    if (use.Owed()) {
	use.type->freeProc(use.data, use.display);
    }
}

void ZqFreeImageLater(Zq_Image image)
{
    ZqImageModel *m = image->modelPtr;
    ModelHold hold(m);
    UnlinkedUse use = UnlinkUse(image);
    if (!use.Owed()) {
	return;
    }
    ImageThreadData *tsd = ThreadData();
    auto *f = static_cast<LaterFree *>(Tcl_Alloc(sizeof(LaterFree)));
    *f = LaterFree{m, use.type, use.data, use.display, tsd->laterFrees};
    tsd->laterFrees = f;
    m->holds++;
    if (!tsd->laterFlushScheduled) {
	tsd->laterFlushScheduled = 1;
	Tcl_DoWhenIdle(FlushLaterFrees, nullptr);
    }
}

void Zq_RedrawImage(Zq_Image image, int imageX, int imageY, int width, int height,
	Drawable drawable, int drawableX, int drawableY)
{
    ZqImageModel *m = image->modelPtr;
    if (m->typePtr == nullptr || image->instanceData == nullptr) {
	return;
    }
    if (imageX < 0) {
	width += imageX;
	drawableX -= imageX;
	imageX = 0;
    }
    if (imageY < 0) {
	height += imageY;
	drawableY -= imageY;
	imageY = 0;
    }
    if (imageX + width > m->width) {
	width = m->width - imageX;
    }
    if (imageY + height > m->height) {
	height = m->height - imageY;
    }
    /*
     * The display procedure may run scripts that let go of this use: its
     * record stays until the display returns, and its data until idle time.
     */
    ModelHold hold(m);
    image->holds++;
    image->draws++;
    m->typePtr->displayProc(image->instanceData, image->display, drawable, imageX, imageY,
	    width, height, drawableX, drawableY);
    image->draws--;
    if (--image->holds == 0 && image->released) {
	Tcl_Free(image);
    }
}

const Zq_ImageType *ZqImageUseType(Zq_Image image)
{
    return image->instanceData != nullptr ? image->modelPtr->typePtr : nullptr;
}

void *ZqImageUseData(Zq_Image image)
{
    return image->instanceData;
}

void ZqHoldImageUse(Zq_Image image)
{
    image->modelPtr->holds++;
    image->holds++;
    image->draws++;
}

void ZqReleaseImageUse(Zq_Image image)
{
    ZqImageModel *m = image->modelPtr;
    image->draws--;
    if (--image->holds == 0 && image->released) {
	Tcl_Free(image);
    }
    if (--m->holds == 0) {
	FreeIfUnused(m);
    }
}

void Zq_SizeOfImage(Zq_Image image, int *widthPtr, int *heightPtr)
{
    *widthPtr = image->modelPtr->width;
    *heightPtr = image->modelPtr->height;
}

/* The canvas's converter of captured X images to PostScript image data. */
extern "C" int ZqPostscriptXImage(Tcl_Interp *interp, Zq_Window *win,
	Zq_PostscriptInfo psInfo, XImage *ximage, int x, int y, int width, int height);

namespace {

/*
 * Draws the area of the image into the pixmap, the caller's result kept;
 * false when a script its type's display ran destroyed the window.
 */
bool DrawForPostscript(Zq_Image image, Tcl_Interp *interp, Zq_Window *win, int x, int y,
	int width, int height, Pixmap pixmap)
{
    ZqScriptGuard guard(interp, win);
    guard.KeepResult();
    guard.RedrawImage(image, x, y, width, height, pixmap, 0, 0);
    return guard.Alive();
}

/*
 * PostScript of an image whose type has no procedure of its own: the area
 * is drawn onto white in a pixmap of the window's depth, read back and
 * converted.
 */
int PostscriptRendered(Zq_Image image, Tcl_Interp *interp, Zq_Window *win,
	Zq_PostscriptInfo psInfo, int x, int y, int width, int height)
{
    if (width < 1 || height < 1) {
	return TCL_OK;
    }
    Display *display = Zq_Display(win);
    Screen *screen = Zq_Screen(win);
    Pixmap pixmap = XCreatePixmap(display, RootWindowOfScreen(screen),
	    static_cast<unsigned>(width), static_cast<unsigned>(height),
	    static_cast<unsigned>(Zq_Depth(win)));
    XGCValues values{};
    values.foreground = WhitePixelOfScreen(screen);
    GC gc = XCreateGC(display, pixmap, GCForeground, &values);
    XFillRectangle(display, pixmap, gc, 0, 0, static_cast<unsigned>(width),
	    static_cast<unsigned>(height));
    XFreeGC(display, gc);
    if (!DrawForPostscript(image, interp, win, x, y, width, height, pixmap)) {
	/* The connection stays open while the application has a main window. */
	if (Zq_MainWindow(interp) != nullptr) {
	    XFreePixmap(display, pixmap);
	}
	Tcl_SetObjResult(interp, Tcl_NewStringObj("window destroyed while its image was drawn", -1));
	return TCL_ERROR;
    }
    XImage *ximage = XGetImage(display, pixmap, 0, 0, static_cast<unsigned>(width),
	    static_cast<unsigned>(height), AllPlanes, ZPixmap);
    XFreePixmap(display, pixmap);
    if (ximage == nullptr) {
	return TCL_OK;
    }
    int code = ZqPostscriptXImage(interp, win, psInfo, ximage, x, y, width, height);
    XDestroyImage(ximage);
    return code;
}

} // namespace

/*
 * Types with their own PostScript procedure do the work; other images are
 * rendered and captured (nothing in the pre-pass or for a deleted image).
 */
int Zq_PostscriptImage(Zq_Image image, Tcl_Interp *interp, Zq_Window *win,
	Zq_PostscriptInfo psInfo, int x, int y, int width, int height, int prepass)
{
    ZqImageModel *m = image->modelPtr;
    if (m->typePtr == nullptr) {
	return TCL_OK;
    }
    if (m->typePtr->postscriptProc == nullptr) {
	if (prepass) {
	    return TCL_OK;
	}
	return PostscriptRendered(image, interp, win, psInfo, x, y, width, height);
    }
    return m->typePtr->postscriptProc(m->modelData, interp, win, psInfo, x, y, width,
	    height, prepass);
}

void Zq_ImageChanged(Zq_ImageModel model, int x, int y, int width, int height,
	int imageWidth, int imageHeight)
{
    model->width = imageWidth;
    model->height = imageHeight;
    NotifyInstances(model, x, y, width, height);
}

const char *Zq_NameOfImage(Zq_ImageModel model)
{
    if (model->hPtr == nullptr) {
	return nullptr;
    }
    return static_cast<const char *>(Tcl_GetHashKey(model->tablePtr, model->hPtr));
}

void Zq_DeleteImage(Tcl_Interp *interp, const char *name)
{
    ZqMainInfo *app = ApplicationOf(interp);
    if (app == nullptr) {
	return;
    }
    if (ZqImageModel *m = LiveModel(app, name)) {
	DeleteModel(m);
    }
}

void *Zq_GetImageModelData(Tcl_Interp *interp, const char *name,
	const Zq_ImageType **typePtrPtr)
{
    ZqMainInfo *app = ApplicationOf(interp);
    ZqImageModel *m = app ? LiveModel(app, name) : nullptr;
    if (m == nullptr) {
	if (typePtrPtr) {
	    *typePtrPtr = nullptr;
	}
	return nullptr;
    }
    if (typePtrPtr) {
	*typePtrPtr = m->typePtr;
    }
    return m->modelData;
}

/*
 * The application's last window went: every image is deleted. A deletion
 * may run scripts (its command's delete traces), so each model leaves the
 * table before its image goes.
 */
void ZqDeleteAllImages(ZqMainInfo *mainPtr)
{
    Tcl_HashSearch search;
    while (Tcl_HashEntry *e = Tcl_FirstHashEntry(&mainPtr->imageTable, &search)) {
	auto *m = static_cast<ZqImageModel *>(Tcl_GetHashValue(e));
	Tcl_DeleteHashEntry(e);
	m->hPtr = nullptr;
	DeleteModel(m);
    }
    Tcl_DeleteHashTable(&mainPtr->imageTable);
}

void Zq_SetTSOrigin(Zq_Window *win, GC gc, int x, int y)
{
    Display *display = win->display;
    while (win != nullptr && !(win->flags & ZQ_TOP_HIERARCHY)) {
	x -= win->changes.x + win->changes.border_width;
	y -= win->changes.y + win->changes.border_width;
	win = win->parentPtr;
    }
    XSetTSOrigin(display, gc, x, y);
}

} // extern "C"
