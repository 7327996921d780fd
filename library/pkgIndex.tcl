# The toolkit library sits one directory above its script library.
package ifneeded Zq 9.1.0 [list load [file join $dir .. libtcl9zq9.1.so] Zq]
package ifneeded zq 9.1.0 [list load [file join $dir .. libtcl9zq9.1.so] Zq]
