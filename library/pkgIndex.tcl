# The toolkit library sits one directory above its script library.
package ifneeded Zq 9.1.0 [list load [file join [file dirname $dir] libtcl9zq9.1.so] Zq]
package ifneeded zq 9.1.0 [list load [file join [file dirname $dir] libtcl9zq9.1.so] Zq]
# The themed set lives in the same library and is provided when it loads.
package ifneeded Zqs 9.1.0 [list load [file join [file dirname $dir] libtcl9zq9.1.so] Zq]
package ifneeded zqs 9.1.0 [list load [file join [file dirname $dir] libtcl9zq9.1.so] Zq]
