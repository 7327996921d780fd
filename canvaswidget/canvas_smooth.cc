/* The per-interpreter registry of line smoothing methods and the -smooth
 * option that picks one of them. */

#include "canvas_util.h"

#include "../core/errors.h"

#include <cstring>

namespace {

// Keeps a linked list of line smoothing methods per interpreter and turns option values into
// pointers to method records. The list is stored as the interpreter's associated data, made on
// first use and freed by Tcl with the interpreter. Registering a method drops one of the same name
// and puts the new record at the head. Parsing matches a value against the names, then tries it as
// a boolean; printing turns the stored pointer back into a name.
constexpr const char *kSmoothKey = "smoothMethod";

struct SmoothNode {
    Zq_SmoothMethod method;
    SmoothNode *next;
};

/* The built-in procedures take the step count that the method record
 * passes; the exported ones do not need it. */
void BezierPostscript(Tcl_Interp *interp, Zq_Canvas *canvas, double *coordPtr, int numPoints,
	int)
{
    ZqMakeBezierPostscript(interp, canvas, coordPtr, numPoints);
}

void RawPostscript(Tcl_Interp *interp, Zq_Canvas *canvas, double *coordPtr, int numPoints, int)
{
    ZqMakeRawCurvePostscript(interp, canvas, coordPtr, numPoints);
}

/* The record that "bezier" and true booleans select. */
const Zq_SmoothMethod kBezierMethod = {"true", ZqMakeBezierCurve, BezierPostscript};
const Zq_SmoothMethod kRawMethod = {"raw", ZqMakeRawCurve, RawPostscript};

void FreeSmoothList(void *clientData, Tcl_Interp *)
{
    for (SmoothNode *node = static_cast<SmoothNode *>(clientData); node != nullptr;) {
	SmoothNode *next = node->next;
	Tcl_Free(node);
	node = next;
    }
}

SmoothNode *Push(SmoothNode *head, const Zq_SmoothMethod &method)
{
    SmoothNode *node = static_cast<SmoothNode *>(Tcl_Alloc(sizeof(SmoothNode)));
    node->method = method;
    node->next = head;
    return node;
}

/* The interpreter's list, made with the built-in methods on first use. */
SmoothNode *SmoothList(Tcl_Interp *interp)
{
    auto *head = static_cast<SmoothNode *>(Tcl_GetAssocData(interp, kSmoothKey, nullptr));
    if (head == nullptr) {
	head = Push(nullptr, kRawMethod);
	head = Push(head, kBezierMethod);
	Tcl_SetAssocData(interp, kSmoothKey, FreeSmoothList, head);
    }
    return head;
}

} // namespace

void Zq_CreateSmoothMethod(Tcl_Interp *interp, const Zq_SmoothMethod *method)
{
    SmoothNode *head = SmoothList(interp);
    // link addresses the pointer that leads to the current node, head included, so unlinking the
    // first node needs no case of its own.
    SmoothNode **link = &head;
    while (*link != nullptr) {
	if (std::strcmp((*link)->method.name, method->name) == 0) {
	    SmoothNode *gone = *link;
	    *link = gone->next;
	    Tcl_Free(gone);
	    break;
	}
	link = &(*link)->next;
    }
    head = Push(head, *method);
    // The head has changed, so the stored pointer must follow. Tcl overwrites the entry without
    // calling FreeSmoothList on the old value, whose remaining nodes are still linked.
    Tcl_SetAssocData(interp, kSmoothKey, FreeSmoothList, head);
}

int ZqSmoothParseProc(void *, Tcl_Interp *interp, Zq_Window *, const char *value, char *record,
	Tcl_Size offset)
{
    auto *slot = reinterpret_cast<const Zq_SmoothMethod **>(record + offset);
    if (value == nullptr || *value == '\0') {
	*slot = nullptr;
	return TCL_OK;
    }
    // Comparing only len characters accepts abbreviations: "r" picks raw unless another registered
    // name also starts with r.
    size_t len = std::strlen(value);
    const Zq_SmoothMethod *found = nullptr;
    // The Bezier record is listed under the name "true", so "bezier" needs its own test.
    if (std::strncmp(value, "bezier", len) == 0) {
	found = &kBezierMethod;
    }
    for (SmoothNode *node = SmoothList(interp); node != nullptr; node = node->next) {
	if (std::strncmp(value, node->method.name, len) == 0) {
	    if (found != nullptr) {
		ZqSetError(interp, {"ZQ", "LOOKUP", "SMOOTH", value},
			"ambiguous smooth method \"%s\"", value);
		return TCL_ERROR;
	    }
	    found = &node->method;
	}
    }
    if (found != nullptr) {
	*slot = found;
	return TCL_OK;
    }
    // Reached only when no name matched, as for "yes", "1" or "off".
    int boolean;
    if (Tcl_GetBoolean(interp, value, &boolean) != TCL_OK) {
	return TCL_ERROR;
    }
    *slot = boolean ? &kBezierMethod : nullptr;
    return TCL_OK;
}

const char *ZqSmoothPrintProc(void *, Zq_Window *, char *record, Tcl_Size offset,
	Tcl_FreeProc **freeProcPtr)
{
    auto *method = *reinterpret_cast<const Zq_SmoothMethod **>(record + offset);
    *freeProcPtr = nullptr;
    return method ? method->name : "0";
}

const Zq_CustomOption zqCanvasSmoothOption = {ZqSmoothParseProc, ZqSmoothPrintProc, nullptr};
