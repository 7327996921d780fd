/*
 * zqConfig.h --
 *
 *	Public records of widget configuration: option templates and their
 *	saved values, the older table-driven configuration rows, and the
 *	styled-element engines. Included by zq.h; compiles as C and C++.
 */

#ifndef ZQ_CONFIG_H_INCLUDED
#define ZQ_CONFIG_H_INCLUDED

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Option tables ------------------------------------------------------- */

/* The value types of an option template row, in code order. */
typedef enum Zq_OptionType {
    ZQ_OPTION_BOOLEAN,
    ZQ_OPTION_INT,
    ZQ_OPTION_DOUBLE,
    ZQ_OPTION_STRING,
    ZQ_OPTION_STRING_TABLE,
    ZQ_OPTION_COLOR,
    ZQ_OPTION_FONT,
    ZQ_OPTION_BITMAP,
    ZQ_OPTION_BORDER,
    ZQ_OPTION_RELIEF,
    ZQ_OPTION_CURSOR,
    ZQ_OPTION_JUSTIFY,
    ZQ_OPTION_ANCHOR,
    ZQ_OPTION_SYNONYM,
    ZQ_OPTION_PIXELS,
    ZQ_OPTION_WINDOW,
    ZQ_OPTION_END,
    ZQ_OPTION_CUSTOM,
    ZQ_OPTION_STYLE,
    ZQ_OPTION_INDEX
} Zq_OptionType;

/* Bits of a template row's flags. */
#define ZQ_OPTION_DONT_SET_DEFAULT 0x08
#define ZQ_OPTION_NULL_OK 0x20
#define ZQ_OPTION_NEG_OK 0x40
#define ZQ_OPTION_VAR_WIDTH 0xC0

/* One row of an option template; a row of type ZQ_OPTION_END ends it. */
typedef struct Zq_OptionSpec {
    Zq_OptionType type;
    const char *name;
    const char *databaseName;
    const char *databaseClass;
    const char *defaultValue;
    Tcl_Size valueOffset;
    Tcl_Size internalOffset;
    int flags;
    const void *clientData;
    int changeMask;
} Zq_OptionSpec;

/* A compiled template, one per template and thread. */
typedef struct Zq_OptionTable Zq_OptionTable;
typedef struct ZqOption ZqOption;

/* A custom value type of option templates (ZQ_OPTION_CUSTOM rows). */
typedef int(Zq_CustomOptionSetProc)(void *clientData, Tcl_Interp *interp,
	Zq_Window *win, Tcl_Obj **value, char *record, Tcl_Size internalOffset,
	char *saveInternalPtr, int flags);
typedef Tcl_Obj *(Zq_CustomOptionGetProc)(void *clientData, Zq_Window *win,
	char *record, Tcl_Size internalOffset);
typedef void(Zq_CustomOptionRestoreProc)(void *clientData, Zq_Window *win,
	char *internalPtr, char *saveInternalPtr);
typedef void(Zq_CustomOptionFreeProc)(void *clientData, Zq_Window *win,
	char *internalPtr);

typedef struct Zq_ObjCustomOption {
    const char *name;
    Zq_CustomOptionSetProc *setProc;
    Zq_CustomOptionGetProc *getProc;
    Zq_CustomOptionRestoreProc *restoreProc;
    Zq_CustomOptionFreeProc *freeProc;
    void *clientData;
} Zq_ObjCustomOption;

/*
 * The old values kept while options are applied. The caller provides the
 * first block (usually on its stack); further blocks of 20 are allocated.
 */
#define ZQ_NUM_SAVED_OPTIONS 20

typedef struct Zq_SavedOption {
    ZqOption *optionPtr;
    Tcl_Obj *valuePtr;
    union {
	double d;
	Tcl_WideInt w;
	void *p;
	char bytes[16];
    } internalForm;
} Zq_SavedOption;

typedef struct Zq_SavedOptions {
    void *recordPtr;
    Zq_Window *win;
    Tcl_Size numItems;
    Zq_SavedOption items[ZQ_NUM_SAVED_OPTIONS];
    struct Zq_SavedOptions *nextPtr;
} Zq_SavedOptions;

/* ---- Table-driven configuration ------------------------------------------ */

/* The value types of a configuration row, in code order. */
typedef enum Zq_ConfigType {
    ZQ_CONFIG_BOOLEAN,
    ZQ_CONFIG_INT,
    ZQ_CONFIG_DOUBLE,
    ZQ_CONFIG_STRING,
    ZQ_CONFIG_UID,
    ZQ_CONFIG_COLOR,
    ZQ_CONFIG_FONT,
    ZQ_CONFIG_BITMAP,
    ZQ_CONFIG_BORDER,
    ZQ_CONFIG_RELIEF,
    ZQ_CONFIG_CURSOR,
    ZQ_CONFIG_ACTIVE_CURSOR,
    ZQ_CONFIG_JUSTIFY,
    ZQ_CONFIG_ANCHOR,
    ZQ_CONFIG_SYNONYM,
    ZQ_CONFIG_CAP_STYLE,
    ZQ_CONFIG_JOIN_STYLE,
    ZQ_CONFIG_PIXELS,
    ZQ_CONFIG_MM,
    ZQ_CONFIG_WINDOW,
    ZQ_CONFIG_CUSTOM,
    ZQ_CONFIG_END
} Zq_ConfigType;

/* Row flags, and ZQ_CONFIG_ARGV_ONLY for the flags argument. */
#define ZQ_CONFIG_ARGV_ONLY 0x01
#define ZQ_CONFIG_COLOR_ONLY 0x02
#define ZQ_CONFIG_MONO_ONLY 0x04
#define ZQ_CONFIG_DONT_SET_DEFAULT 0x08
#define ZQ_CONFIG_OPTION_SPECIFIED 0x10
#define ZQ_CONFIG_NULL_OK 0x20
#define ZQ_CONFIG_NEG_OK 0x40
#define ZQ_CONFIG_OBJS 0x80

typedef int(Zq_OptionParseProc)(void *clientData, Tcl_Interp *interp,
	Zq_Window *win, const char *value, char *record, Tcl_Size offset);
typedef const char *(Zq_OptionPrintProc)(void *clientData, Zq_Window *win,
	char *record, Tcl_Size offset, Tcl_FreeProc **freeProcPtr);

typedef struct Zq_CustomOption {
    Zq_OptionParseProc *parseProc;
    Zq_OptionPrintProc *printProc;
    void *clientData;
} Zq_CustomOption;

/* One configuration row; a row of type ZQ_CONFIG_END ends the table. */
typedef struct Zq_ConfigSpec {
    int type;
    const char *name;
    const char *databaseName;
    const char *databaseClass;
    const char *defaultValue;
    Tcl_Size offset;
    int flags;
    const Zq_CustomOption *custom;
} Zq_ConfigSpec;

/* ---- Styled-element engines ---------------------------------------------- */

typedef struct Zq_StyleEngine Zq_StyleEngine;
typedef struct Zq_Style Zq_Style;
typedef struct ZqStyledWidgetSpec ZqStyledWidgetSpec;

/* An option an element reads; type ZQ_OPTION_END accepts any type. */
typedef struct Zq_ElementOptionSpec {
    const char *name;
    Zq_OptionType type;
} Zq_ElementOptionSpec;

typedef void(Zq_GetElementSizeProc)(void *clientData, char *record,
	const Zq_OptionSpec **options, Zq_Window *win, int width, int height,
	int inner, int *widthPtr, int *heightPtr);
typedef void(Zq_GetElementBoxProc)(void *clientData, char *record,
	const Zq_OptionSpec **options, Zq_Window *win, int x, int y, int width,
	int height, int inner, int *xPtr, int *yPtr, int *widthPtr,
	int *heightPtr);
typedef int(Zq_GetElementBorderWidthProc)(void *clientData, char *record,
	const Zq_OptionSpec **options, Zq_Window *win);
typedef void(Zq_DrawElementProc)(void *clientData, char *record,
	const Zq_OptionSpec **options, Zq_Window *win, Drawable d, int x, int y,
	int width, int height, int state);

typedef struct Zq_ElementSpec {
    int version;
    const char *name;
    Zq_ElementOptionSpec *options;
    Zq_GetElementSizeProc *getSize;
    Zq_GetElementBoxProc *getBox;
    Zq_GetElementBorderWidthProc *getBorderWidth;
    Zq_DrawElementProc *draw;
} Zq_ElementSpec;

#ifdef __cplusplus
}
#endif

#endif /* ZQ_CONFIG_H_INCLUDED */
