/*
 * zqPhoto.h --
 *
 *	Photo images for compiled code: the handle, the pixel block in which
 *	pixels cross the interface, the compositing rules and the records
 *	through which photo formats are registered. Compiles as C and C++.
 */

#ifndef ZQ_PHOTO_H_INCLUDED
#define ZQ_PHOTO_H_INCLUDED

#ifdef __cplusplus
extern "C" {
#endif

/* A photo image; valid until the image is deleted. */
typedef struct ZqPhotoModel *Zq_PhotoHandle;

/*
 * Pixels described in place. A block has alpha only when offset[3] lies
 * inside the pixel and differs from offset[0]; a block whose red, green
 * and blue offsets are equal is grey.
 */
typedef struct Zq_PhotoImageBlock {
    unsigned char *pixelPtr; /* the top-left pixel */
    int width;		     /* pixels per row */
    int height;		     /* rows */
    int pitch;		     /* bytes from one row to the next */
    int pixelSize;	     /* bytes from one pixel to the next */
    int offset[4];	     /* red, green, blue, alpha within a pixel */
} Zq_PhotoImageBlock;

/* Compositing rules of the put functions. */
#define ZQ_PHOTO_COMPOSITE_OVERLAY 0
#define ZQ_PHOTO_COMPOSITE_SET 1
/* Added to a rule: the block has no alpha from 1 to 254. */
#define ZQ_PHOTO_NO_PARTIAL_ALPHA 0x10000000

/* Old-style format procedures. */
typedef int(Zq_ImageFileMatchProc)(Tcl_Channel chan, const char *fileName,
	Tcl_Obj *format, int *widthPtr, int *heightPtr, Tcl_Interp *interp);
typedef int(Zq_ImageStringMatchProc)(Tcl_Obj *dataObj, Tcl_Obj *format,
	int *widthPtr, int *heightPtr, Tcl_Interp *interp);
typedef int(Zq_ImageFileReadProc)(Tcl_Interp *interp, Tcl_Channel chan,
	const char *fileName, Tcl_Obj *format, Zq_PhotoHandle imageHandle,
	int destX, int destY, int width, int height, int srcX, int srcY);
typedef int(Zq_ImageStringReadProc)(Tcl_Interp *interp, Tcl_Obj *dataObj,
	Tcl_Obj *format, Zq_PhotoHandle imageHandle, int destX, int destY,
	int width, int height, int srcX, int srcY);
typedef int(Zq_ImageFileWriteProc)(Tcl_Interp *interp, const char *fileName,
	Tcl_Obj *format, Zq_PhotoImageBlock *blockPtr);
typedef int(Zq_ImageStringWriteProc)(Tcl_Interp *interp, Tcl_Obj *format,
	Zq_PhotoImageBlock *blockPtr);

typedef struct Zq_PhotoImageFormat {
    const char *name;
    Zq_ImageFileMatchProc *fileMatchProc;
    Zq_ImageStringMatchProc *stringMatchProc;
    Zq_ImageFileReadProc *fileReadProc;
    Zq_ImageStringReadProc *stringReadProc;
    Zq_ImageFileWriteProc *fileWriteProc;
    Zq_ImageStringWriteProc *stringWriteProc;
    struct Zq_PhotoImageFormat *nextPtr; /* used by the registry */
} Zq_PhotoImageFormat;

/*
 * Version-3 format procedures: the same with metadata. metadataIn is a
 * dictionary or NULL and only read; metadataOut is NULL or an unshared
 * dictionary the format may add keys to.
 */
typedef int(Zq_ImageFileMatchProcVersion3)(Tcl_Interp *interp, Tcl_Channel chan,
	const char *fileName, Tcl_Obj *format, Tcl_Obj *metadataIn,
	int *widthPtr, int *heightPtr, Tcl_Obj *metadataOut);
typedef int(Zq_ImageStringMatchProcVersion3)(Tcl_Interp *interp, Tcl_Obj *dataObj,
	Tcl_Obj *format, Tcl_Obj *metadataIn, int *widthPtr, int *heightPtr,
	Tcl_Obj *metadataOut);
typedef int(Zq_ImageFileReadProcVersion3)(Tcl_Interp *interp, Tcl_Channel chan,
	const char *fileName, Tcl_Obj *format, Tcl_Obj *metadataIn,
	Zq_PhotoHandle imageHandle, int destX, int destY, int width, int height,
	int srcX, int srcY, Tcl_Obj *metadataOut);
typedef int(Zq_ImageStringReadProcVersion3)(Tcl_Interp *interp, Tcl_Obj *dataObj,
	Tcl_Obj *format, Tcl_Obj *metadataIn, Zq_PhotoHandle imageHandle,
	int destX, int destY, int width, int height, int srcX, int srcY,
	Tcl_Obj *metadataOut);
typedef int(Zq_ImageFileWriteProcVersion3)(Tcl_Interp *interp, const char *fileName,
	Tcl_Obj *format, Tcl_Obj *metadataIn, Zq_PhotoImageBlock *blockPtr);
typedef int(Zq_ImageStringWriteProcVersion3)(Tcl_Interp *interp, Tcl_Obj *format,
	Tcl_Obj *metadataIn, Zq_PhotoImageBlock *blockPtr);

typedef struct Zq_PhotoImageFormatVersion3 {
    const char *name;
    Zq_ImageFileMatchProcVersion3 *fileMatchProc;
    Zq_ImageStringMatchProcVersion3 *stringMatchProc;
    Zq_ImageFileReadProcVersion3 *fileReadProc;
    Zq_ImageStringReadProcVersion3 *stringReadProc;
    Zq_ImageFileWriteProcVersion3 *fileWriteProc;
    Zq_ImageStringWriteProcVersion3 *stringWriteProc;
    struct Zq_PhotoImageFormatVersion3 *nextPtr; /* used by the registry */
} Zq_PhotoImageFormatVersion3;

#ifdef __cplusplus
}
#endif

#endif /* ZQ_PHOTO_H_INCLUDED */
